// The agent inside a host: the example host (linked with the shared or the static agent) and
// Debian's stock lua50 under LD_PRELOAD, debugged by the DebugClient through `corvel-cli dap`
// (attach with an address) or straight on the agent's TCP socket. Every test has its own
// socket path or port, so parallel runs never meet.
'use strict';

const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { CLI, startClient, recordOutput } = require('./support');

const { DebugClient } = require('@vscode/debugadapter-testsupport');

const HOST = process.env.CORVEL_EXAMPLE_HOST;
const HOST_STATIC = process.env.CORVEL_EXAMPLE_HOST_STATIC;
const AGENT_LIB = process.env.CORVEL_AGENT_LIB;
for (const [name, value] of Object.entries({ HOST, HOST_STATIC, AGENT_LIB })) {
    if (!value || !fs.existsSync(value)) {
        console.error(`the agent tests need ${name} (CORVEL_EXAMPLE_HOST, CORVEL_EXAMPLE_HOST_STATIC, CORVEL_AGENT_LIB)`);
        process.exit(1);
    }
}
const LUA50 = '/usr/bin/lua50';

const FRAMES = [
    'local total = 0',                                              // 1
    'local function weigh(frame)',                                  // 2
    '  local sum = 0',                                              // 3
    '  for i = 1, table.getn(frame.items) do',                      // 4
    '    sum = sum + frame.items[i]',                               // 5
    '  end',                                                        // 6
    '  return sum',                                                 // 7
    'end',                                                          // 8
    'function update(tick)',                                        // 9
    '  local frame = { tick = tick, name = "frame", items = { 1, 2, 3 } }', // 10
    '  total = host.add(total, weigh(frame))',                      // 11
    '  if math.mod(tick, 50) == 0 then host.log("tick " .. tick .. " total " .. total) end', // 12
    'end',                                                          // 13
    '',
].join('\n');

const SPIN = [
    'function update(tick)',         // 1
    '  local spins = 0',             // 2
    '  while spins >= 0 do',         // 3
    '    spins = spins + 1',         // 4
    '  end',                         // 5
    'end',                           // 6
    '',
].join('\n');

// Coroutines made as the script loads, long before a debugger attaches, resumed each tick.
const WORKERS = [
    'local worker = coroutine.create(function(tick)',          // 1
    '  while true do',                                          // 2
    '    local seen = tick',                                    // 3
    '    tick = coroutine.yield(seen * 2)',                     // 4
    '  end',                                                    // 5
    'end)',                                                     // 6
    'local count = coroutine.wrap(function()',                  // 7
    '  local n = 0',                                            // 8
    '  while true do',                                          // 9
    '    n = n + 1',                                            // 10
    '    coroutine.yield(n)',                                   // 11
    '  end',                                                    // 12
    'end)',                                                     // 13
    'host.log("ready")',                                        // 14
    'function update(tick)',                                    // 15
    '  local ok, doubled = coroutine.resume(worker, tick)',     // 16
    '  local n = count()',                                      // 17
    'end',                                                      // 18
    '',
].join('\n');

// A script for the stock interpreter with a count hook of its own, which says how often it ran.
const OWN_HOOK = [
    'hooked = 0',                                                   // 1
    'debug.sethook(function() hooked = hooked + 1 end, "", 100)',   // 2
    'local function work()',                                        // 3
    '  local n = 0',                                                // 4
    '  for i = 1, 2000 do n = n + i end',                           // 5
    '  return n',                                                   // 6
    'end',                                                          // 7
    'for round = 1, 100000000 do',                                  // 8
    '  work()',                                                     // 9
    '  if math.mod(round, 500) == 0 then io.write("hooked ", hooked, "\\n") io.flush() end', // 10
    'end',                                                          // 11
    '',
].join('\n');

// A script for the stock interpreter: what it prints is compared with a run without the agent.
const PLAIN = [
    'local function square(n)',                            // 1
    '  local result = n * n',                              // 2
    '  return result',                                     // 3
    'end',                                                 // 4
    'local values = { 3, 4, name = "pair" }',              // 5
    'for i = 1, table.getn(values) do',                    // 6
    '  print("square", values[i], square(values[i]))',     // 7
    'end',                                                 // 8
    'io.write("done ", values.name, "\\n")',               // 9
    '',
].join('\n');

// An error the script's pcall catches on every tick, then one that only the host's own
// protected call gets, on tick 3 (the host reports it and ends).
const ERRORS = [
    'local function check(frame)',                                  // 1
    '  local limit = 2',                                            // 2
    '  if frame.tick > limit then',                                 // 3
    '    error("tick " .. frame.tick .. " is over " .. limit)',     // 4
    '  end',                                                        // 5
    'end',                                                          // 6
    'function update(tick)',                                        // 7
    '  local ok, message = pcall(check, { tick = tick + 10 })',     // 8
    '  host.log("caught " .. message)',                             // 9
    '  check({ tick = tick })',                                     // 10
    'end',                                                          // 11
    '',
].join('\n');

// The same for the stock interpreter: a caught error, then an uncaught one in a nested call.
const LUA50_ERRORS = [
    'local function divide(a, b)',                                  // 1
    '  if b == 0 then',                                             // 2
    '    local what = "division of " .. a',                         // 3
    '    error(what .. " by zero")',                                // 4
    '  end',                                                        // 5
    '  return a / b',                                               // 6
    'end',                                                          // 7
    'print(pcall(divide, 1, 0))',                                   // 8
    'print(divide(6, 3))',                                          // 9
    'print(divide(7, 0))',                                          // 10
    'print("not reached")',                                         // 11
    '',
].join('\n');

// Coroutines: an error coroutine.resume returns is caught; one a wrap raises again is not.
const LUA50_COROUTINES = [
    'local co = coroutine.create(function() error("inside resume") end)', // 1
    'print(coroutine.resume(co))',                                      // 2
    'local step = coroutine.wrap(function(n)',                          // 3
    '  local twice = n * 2',                                            // 4
    '  error("wrapped " .. twice)',                                     // 5
    'end)',                                                             // 6
    'step(21)',                                                         // 7
    '',
].join('\n');

function workDir(t, files) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'corvel-agent-'));
    t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
    for (const [name, text] of Object.entries(files))
        fs.writeFileSync(path.join(dir, name), text);
    return dir;
}

// A program under the test: its output gathered, its end awaited, killed when the test ends.
function spawn(t, command, args, options) {
    const child = cp.spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
    const run = { stdout: '', stderr: '', child };
    child.stdout.on('data', (d) => { run.stdout += d; });
    child.stderr.on('data', (d) => { run.stderr += d; });
    // 'close': the output has all been read by then.
    run.exited = new Promise((resolve) => child.on('close', (code, signal) => resolve({ code, signal })));
    run.within = async (milliseconds) => {
        let timer;
        const late = new Promise((_, reject) => {
            timer = setTimeout(() => reject(new Error(`still running after ${milliseconds} ms; stderr: ${run.stderr}`)), milliseconds);
        });
        try {
            return await Promise.race([run.exited, late]);
        } finally {
            clearTimeout(timer);
        }
    };
    t.after(() => child.kill('SIGKILL'));
    return run;
}

async function until(predicate, what, milliseconds = 10000) {
    const deadline = Date.now() + milliseconds;
    while (!predicate()) {
        if (Date.now() > deadline)
            throw new Error(`no ${what} within ${milliseconds} ms`);
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
}

// The example host on a socket of its own; resolves once it serves.
async function startHost(t, dir, script, args, program) {
    const address = path.join(dir, 'agent.sock');
    const host = spawn(t, program || HOST, ['-a', address, ...args, script], { cwd: dir });
    await until(() => /debugger address/.test(host.stderr) || host.child.exitCode !== null, 'served address');
    host.address = address;
    return host;
}

// A client through `corvel-cli dap`, attached to `address` and configured with `breakpoints`
// ({ path: [lines or source breakpoints] }); resolves with the first stop when `stops`.
async function attach(t, address, breakpoints, options = {}) {
    const dc = options.port ? new DebugClient('', '', 'lua50') : new DebugClient(CLI, 'dap', 'lua50');
    dc.defaultTimeout = 10000;
    if (options.port)
        await dc.start(options.port);
    else
        await dc.start();
    // A client that has disconnected already is not asked again (its request would wait forever).
    let closed = false;
    const stop = dc.stop.bind(dc);
    const disconnect = dc.disconnectRequest.bind(dc);
    dc.disconnectRequest = (args) => {
        closed = true;
        return disconnect(args);
    };
    dc.stop = () => {
        if (!closed)
            return stop();
        dc.stopAdapter();
        return Promise.resolve();
    };
    t.after(() => dc.stop().catch(() => {}));
    const output = recordOutput(dc);
    await dc.initializeRequest();
    const initialized = dc.waitForEvent('initialized');
    await dc.attachRequest({ address, ...(options.attach || {}) });
    await initialized;
    if (options.filters)
        await dc.setExceptionBreakpointsRequest({ filters: options.filters });
    const answers = {};
    for (const [file, lines] of Object.entries(breakpoints || {}))
        answers[file] = (await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: lines.map((line) => (typeof line === 'object' ? line : { line })) })).body.breakpoints;
    const stopped = options.stops ? dc.waitForEvent('stopped') : null;
    await dc.configurationDoneRequest();
    const event = stopped ? await stopped : null;
    return { dc, output, answers, event, stop: event ? await readStop(dc) : null };
}

// A debugger on the agent's socket without a client library, which can vanish at any moment.
async function rawDebugger(t, address) {
    const socket = net.createConnection(address);
    socket.on('error', () => {});
    t.after(() => socket.destroy());
    await new Promise((resolve) => socket.on('connect', resolve));
    const messages = [];
    let buffer = Buffer.alloc(0);
    socket.on('data', (data) => {
        buffer = Buffer.concat([buffer, data]);
        for (;;) {
            const end = buffer.indexOf('\r\n\r\n');
            const m = end >= 0 && /Content-Length: (\d+)/.exec(buffer.subarray(0, end).toString());
            if (!m || buffer.length < end + 4 + Number(m[1]))
                break;
            messages.push(JSON.parse(buffer.subarray(end + 4, end + 4 + Number(m[1])).toString()));
            buffer = buffer.subarray(end + 4 + Number(m[1]));
        }
    });
    let seq = 0;
    return {
        request(command, args) {
            const body = JSON.stringify({ seq: ++seq, type: 'request', command, arguments: args || {} });
            socket.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
        },
        event: (name) => until(() => messages.some((m) => m.type === 'event' && m.event === name), `${name} event`),
        vanish: () => socket.destroy(),
    };
}

async function readStop(dc) {
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    const scopes = (await dc.scopesRequest({ frameId: frames[0].id })).body.scopes;
    const variables = (await dc.variablesRequest({ variablesReference: scopes[0].variablesReference })).body.variables;
    return {
        line: frames[0].line,
        path: frames[0].source.path,
        lines: frames.map((f) => f.line),
        locals: Object.fromEntries(variables.map((v) => [v.name, v.value])),
        variables,
        frameId: frames[0].id,
    };
}

async function stepStop(dc, request) {
    const stopped = dc.waitForEvent('stopped');
    await request();
    await stopped;
    return readStop(dc);
}

test('the example host: breakpoints, stack, locals, a table, steps, pause, and it runs on after the detach', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'frames.lua': FRAMES });
    const file = path.join(dir, 'frames.lua');
    const host = await startHost(t, dir, 'frames.lua', ['-w', '-n', '400', '-d', '2']);
    // Line 6 has no code of its own: it is answered with the next line that has.
    const { dc, answers, stop } = await attach(t, host.address, { [file]: [11, 6] }, { stops: true });
    assert.deepEqual(answers[file].map((b) => [b.verified, b.line]), [[true, 11], [true, 7]]);
    assert.equal(stop.path, file, 'a relative chunk name is shown as the absolute path');
    assert.equal(stop.line, 11);
    assert.equal(stop.locals.tick, '1.000000');
    const frame = stop.variables.find((v) => v.name === 'frame');
    const fields = (await dc.variablesRequest({ variablesReference: frame.variablesReference })).body.variables;
    const byName = Object.fromEntries(fields.map((f) => [f.name, f]));
    assert.equal(byName.name.value, 'frame');
    assert.equal(byName.tick.value, '1.000000');
    const items = (await dc.variablesRequest({ variablesReference: byName.items.variablesReference })).body.variables;
    assert.deepEqual(items.map((v) => v.value), ['1.000000', '2.000000', '3.000000']);

    // Into weigh (a C function between: host.add is called after weigh returns).
    let at = await stepStop(dc, () => dc.stepInRequest({ threadId: 1 }));
    assert.deepEqual([at.line, at.lines.slice(1)], [3, [11]]);
    at = await stepStop(dc, () => dc.nextRequest({ threadId: 1 }));
    assert.equal(at.line, 4);
    at = await stepStop(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.equal(at.line, 7, 'the snapped breakpoint');
    assert.equal(at.locals.sum, '6.000000');
    // Lua 5.0 reports no line event for the rest of line 11 after the return.
    at = await stepStop(dc, () => dc.stepOutRequest({ threadId: 1 }));
    assert.deepEqual(at.lines, [12]);
    const evaluated = await dc.evaluateRequest({ expression: 'frame.tick + host.add(2, 3)', context: 'watch', frameId: at.frameId });
    assert.match(evaluated.body.result, /^number : 6/);
    // The next tick stops at line 11 again.
    at = await stepStop(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.deepEqual([at.line, at.locals.tick], [11, '2.000000']);

    // No breakpoints, then a pause of the running loop.
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [] });
    await dc.continueRequest({ threadId: 1 });
    await new Promise((resolve) => setTimeout(resolve, 100));
    const paused = dc.waitForEvent('stopped');
    await dc.pauseRequest({ threadId: 1 });
    assert.equal((await paused).body.reason, 'pause');
    const where = await readStop(dc);
    assert.ok(where.line >= 1 && where.line <= 12, `paused at line ${where.line}`);

    // Detached while paused: the host goes on to its last tick on its own.
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [11] });
    await dc.disconnectRequest({});
    const end = await host.within(20000);
    assert.equal(end.code, 0, host.stderr);
    assert.match(host.stdout, /\[host\] tick 400 total 2400\nhost: done\n$/);
});

test('attached: a condition stops on its pass only, a hit count on its Nth, a log point prints to the client and does not stop', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'frames.lua': FRAMES });
    const file = path.join(dir, 'frames.lua');
    const host = await startHost(t, dir, 'frames.lua', ['-w', '-n', '6']);
    const logPoint = { line: 7, logMessage: 'weigh {sum} at {frame.tick}' };
    const { dc, output, answers, stop } = await attach(t, host.address, {
        [file]: [{ line: 11, condition: 'tick == 3' }, logPoint, { line: 12, hitCondition: 'sometimes' }],
    }, { stops: true });
    assert.deepEqual(answers[file].map((b) => b.verified), [true, true, false]);
    assert.match(answers[file][2].message, /a hit condition is N/);
    assert.deepEqual([stop.line, stop.locals.tick], [11, '3.000000']);
    assert.equal(output.text('stdout'), 'weigh 6 at 1\nweigh 6 at 2\n');
    // A changed rule counts afresh: tick 4 is its first pass.
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [{ line: 11, hitCondition: '2' }, logPoint] });
    const at = await stepStop(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.deepEqual([at.line, at.locals.tick], [11, '5.000000']);
    const terminated = dc.waitForEvent('terminated', 20000);
    await dc.continueRequest({ threadId: 1 });
    await terminated;
    assert.equal(output.text('stdout'), [1, 2, 3, 4, 5, 6].map((tick) => `weigh 6 at ${tick}\n`).join(''));
    assert.equal((await host.within(5000)).code, 0);
    assert.doesNotMatch(host.stdout, /weigh/, 'log points go to the debugger, not into the host');
});

test('coroutines made before the debugger attached stop at their breakpoints (resume and wrap)', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'workers.lua': WORKERS });
    const file = path.join(dir, 'workers.lua');
    const host = await startHost(t, dir, 'workers.lua', ['-n', '100000', '-d', '2']);
    await until(() => /\[host\] ready/.test(host.stdout), 'the script loaded');
    await new Promise((resolve) => setTimeout(resolve, 50));
    const { dc, stop } = await attach(t, host.address, { [file]: [3] }, { stops: true });
    assert.equal(stop.line, 3);
    assert.ok(Number(stop.locals.tick) > 1, `tick ${stop.locals.tick}: the host ran before the attach`);
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [{ line: 10 }] });
    const at = await stepStop(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.equal(at.line, 10);
    assert.ok(Number(at.locals.n) > 1, `n ${at.locals.n}`);
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [] });
    await dc.disconnectRequest({});
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(host.child.exitCode, null, 'the host runs on after the detach');
});

test("a host's own debug.sethook hook runs again after the debugger detaches (stock lua50)", { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'hooked.lua': OWN_HOOK });
    const file = path.join(dir, 'hooked.lua');
    const address = path.join(dir, 'hooked.sock');
    const run = spawn(t, LUA50, ['hooked.lua'], { cwd: dir, env: { ...process.env, CORVEL_AGENT: address, LD_PRELOAD: AGENT_LIB } });
    const counts = () => [...run.stdout.matchAll(/hooked (\d+)/g)].map((m) => Number(m[1]));
    await until(() => counts().length >= 2, 'two counts before the attach');
    const { dc, stop } = await attach(t, address, { [file]: [4] }, { stops: true });
    assert.equal(stop.line, 4);
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [] });
    await dc.disconnectRequest({});
    const detached = counts().length;
    await until(() => counts().length >= detached + 3, 'counts after the detach');
    const after = counts().slice(detached);
    assert.ok(after[after.length - 1] > after[0], `the hook counts again: ${after.join(', ')}`);
});

test('a pause stops a tight loop in the host; a debugger killed mid-stop lets it run on unhooked', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'spin.lua': SPIN, 'frames.lua': FRAMES });
    const host = await startHost(t, dir, 'spin.lua', ['-n', '1']);
    const first = await attach(t, host.address, {});
    await new Promise((resolve) => setTimeout(resolve, 100));
    const paused = first.dc.waitForEvent('stopped');
    await first.dc.pauseRequest({ threadId: 1 });
    await paused;
    const stop = await readStop(first.dc);
    assert.ok([3, 4].includes(stop.line), `line ${stop.line}`);
    assert.ok(Number(stop.locals.spins) > 0);
    // A second debugger is refused while the first holds the only state.
    const refused = await startClient(t);
    await refused.initializeRequest();
    await assert.rejects(refused.attachRequest({ address: host.address }), /has a debugger attached already/);
    await first.dc.disconnectRequest({});

    // A debugger vanishes while the host is paused: the host spins on (it is not blocked), and
    // a new debugger can attach and pause it again.
    const raw = await rawDebugger(t, host.address);
    raw.request('initialize', { adapterID: 'lua50' });
    raw.request('attach', {});
    await raw.event('initialized');
    raw.request('configurationDone');
    raw.request('pause', { threadId: 1 });
    await raw.event('stopped');
    raw.vanish();
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(host.child.exitCode, null);
    const second = await attach(t, host.address, {});
    const again = second.dc.waitForEvent('stopped');
    await second.dc.pauseRequest({ threadId: 1 });
    await again;
    const later = await readStop(second.dc);
    assert.ok(Number(later.locals.spins) > Number(stop.locals.spins), 'the loop ran on between the debuggers');
});

test("the host's exit ends the session; with no debugger the host prints what it prints without the agent", { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'frames.lua': FRAMES });
    const plain = cp.spawnSync(HOST, ['-n', '100', 'frames.lua'], { cwd: dir, encoding: 'utf8' });
    const served = spawn(t, HOST, ['-a', path.join(dir, 'idle.sock'), '-n', '100', 'frames.lua'], { cwd: dir });
    assert.equal((await served.within(10000)).code, 0);
    assert.equal(served.stdout, plain.stdout);

    const host = await startHost(t, dir, 'frames.lua', ['-n', '150', '-d', '5']);
    const { dc, output } = await attach(t, host.address, {});
    await dc.waitForEvent('terminated', 20000);
    await until(() => /The host closed its Lua state/.test(output.text('console')), 'close message');
    assert.match(output.text('console'), /The host closed its Lua state/);
    assert.equal((await host.within(5000)).code, 0);
    await dc.disconnectRequest({});
});

test('two states in one host (static agent) are two debuggees, chosen first-free or by number', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'frames.lua': FRAMES });
    const file = path.join(dir, 'frames.lua');
    const host = await startHost(t, dir, 'frames.lua', ['-s', '2', '-n', '0', '-d', '2'], HOST_STATIC);
    const stateOf = async (session) =>
        (await session.dc.evaluateRequest({ expression: 'host.state', context: 'watch', frameId: (await readStop(session.dc)).frameId })).body.result;
    // State 2 by number, with no breakpoint; then the first free one, which is state 1.
    const second = await attach(t, host.address, {}, { attach: { state: 2 } });
    const first = await attach(t, host.address, { [file]: [12] }, { stops: true });
    assert.match(await stateOf(first), /^number : 1/);
    // The host's one thread waits in state 1's stop: state 2's pause is seen once it runs.
    const paused = second.dc.waitForEvent('stopped');
    await second.dc.pauseRequest({ threadId: 1 });
    await first.dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [] });
    await first.dc.continueRequest({ threadId: 1 });
    assert.equal((await paused).body.reason, 'pause');
    assert.match(await stateOf(second), /^number : 2/);
    const third = await startClient(t);
    await third.initializeRequest();
    await assert.rejects(third.attachRequest({ address: host.address }), /every Lua state of the host has a debugger attached already/);
    await assert.rejects(third.attachRequest({ address: host.address, state: 3 }), /the host has no Lua state 3/);
    await first.dc.disconnectRequest({});
    await second.dc.disconnectRequest({});
});

test('garbage on the socket closes that connection only; the agent also speaks DAP on TCP itself', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'frames.lua': FRAMES });
    const file = path.join(dir, 'frames.lua');
    const port = await freePort();
    const host = spawn(t, HOST, ['-a', `127.0.0.1:${port}`, '-n', '0', '-d', '2', 'frames.lua'], { cwd: dir });
    await until(() => /debugger address/.test(host.stderr), 'served address');
    const garbage = [
        'not a header at all\r\n\r\n',
        'Content-Length: 99999999999\r\n\r\n',
        'Content-Length: 5\r\n\r\n{"a":',
        'Content-Length: 2\r\n\r\n[]',
        `Content-Length: 20\r\n\r\n${'\u0000'.repeat(20)}`,
        'Content-Length: 60\r\n\r\n{"seq":1,"type":"request","command":"attach","arguments":7}',
        Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7919) & 255)),
    ];
    for (const bytes of garbage) {
        const socket = net.createConnection(port, '127.0.0.1');
        socket.on('error', () => {});
        socket.resume();
        await new Promise((resolve) => socket.on('connect', resolve));
        socket.write(bytes);
        socket.end();
        await new Promise((resolve) => socket.on('close', resolve));
    }
    assert.equal(host.child.exitCode, null, host.stderr);
    const { dc, stop } = await attach(t, '', { [file]: [5] }, { stops: true, port });
    assert.equal(stop.line, 5);
    await dc.disconnectRequest({});
    assert.equal(host.stderr.replace(/^host: debugger address .*\n/, ''), '', 'the agent writes nothing to the host\'s stderr');
});

test('stock lua50 under LD_PRELOAD with CORVEL_AGENT_WAIT=1: breakpoint, locals, steps, and the same output', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'plain.lua': PLAIN });
    const file = path.join(dir, 'plain.lua');
    const plain = cp.spawnSync(LUA50, ['plain.lua'], { cwd: dir, encoding: 'utf8' });
    assert.equal(plain.status, 0);
    const address = path.join(dir, 'lua50.sock');
    const env = { ...process.env, CORVEL_AGENT: address, CORVEL_AGENT_WAIT: '1', LD_PRELOAD: AGENT_LIB };
    const run = spawn(t, LUA50, ['plain.lua'], { cwd: dir, env });
    await until(() => fs.existsSync(address), 'agent socket');
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(run.stdout, '', 'nothing runs before the debugger has attached');
    const { dc, stop } = await attach(t, address, { [file]: [2] }, { stops: true });
    assert.deepEqual([stop.path, stop.line, stop.lines], [file, 2, [2, 7]]);
    assert.deepEqual(stop.locals, { n: '3.000000' });
    let at = await stepStop(dc, () => dc.nextRequest({ threadId: 1 }));
    assert.deepEqual([at.line, at.locals], [3, { n: '3.000000', result: '9.000000' }]);
    // Back in the main chunk after the call's line: the loop's own line.
    at = await stepStop(dc, () => dc.stepOutRequest({ threadId: 1 }));
    assert.deepEqual(at.lines, [6]);
    assert.equal(at.variables.find((v) => v.name === 'values').type, 'table');
    at = await stepStop(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.deepEqual([at.line, at.locals.n], [2, '4.000000']);
    const terminated = dc.waitForEvent('terminated');
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [] });
    await dc.continueRequest({ threadId: 1 });
    await terminated;
    const end = await run.within(10000);
    assert.equal(end.code, plain.status);
    assert.equal(run.stdout, plain.stdout);
    assert.equal(run.stderr, plain.stderr);
    await dc.disconnectRequest({});
});

test('corvel-cli dap attach relays a client to the agent unchanged; bad addresses are refused', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'frames.lua': FRAMES });
    const file = path.join(dir, 'frames.lua');
    const host = await startHost(t, dir, 'frames.lua', ['-w', '-n', '3']);
    // The client library starts an adapter with one argument: a script gives it two more.
    const adapter = path.join(dir, 'adapter.sh');
    fs.writeFileSync(adapter, `exec '${CLI}' dap attach '${host.address}'\n`);
    const dc = new DebugClient('sh', adapter, 'lua50');
    dc.defaultTimeout = 10000;
    await dc.start();
    t.after(() => dc.stopAdapter());
    await dc.initializeRequest();
    const initialized = dc.waitForEvent('initialized');
    await dc.attachRequest({});
    await initialized;
    await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [{ line: 10 }] });
    const stopped = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    assert.equal((await stopped).body.reason, 'breakpoint');
    await dc.disconnectRequest({});
    assert.equal((await host.within(10000)).code, 0);

    const lost = await startClient(t);
    await lost.initializeRequest();
    await assert.rejects(lost.attachRequest({ address: path.join(dir, 'nobody.sock') }), /cannot attach to .*nobody\.sock/);
    await assert.rejects(lost.attachRequest({ address: 'nohost' }), /neither HOST:PORT nor a socket path/);
    await assert.rejects(lost.attachRequest({}), /attach needs "address"/);
});

function freePort() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.on('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

test('corvel-cli debug --attach: the command-line session against a running host, which runs on after it', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'frames.lua': FRAMES });
    const file = path.join(dir, 'frames.lua');
    const host = await startHost(t, dir, 'frames.lua', ['-w', '-n', '60']);
    // The host runs once the breakpoints are in; print waits for its stop.
    const commands = ['break frames.lua 7', 'watch sum * 2', 'print sum', 'frame 1', 'out', ''].join('\n');
    const session = cp.spawn(CLI, ['debug', '--attach', host.address], { cwd: dir });
    let stdout = '';
    session.stdout.on('data', (d) => { stdout += d; });
    session.stdin.end(commands);
    const status = await new Promise((resolve) => session.on('close', resolve));
    assert.equal(status, 0);
    const blocks = stdout.split('paused\n');
    assert.match(blocks[0], new RegExp(`^stopped ${file}:7\n#0 .* \\| ${file}:7\n#1 update.* \\| ${file}:11\n`));
    assert.match(blocks[0], /local sum \| number \| 6\.000000\n/);
    assert.match(blocks[0], /watch 1 sum \* 2 = number : 12/);
    // print, frame 1 (update's locals), then the step out's stop in update.
    assert.match(blocks[1], /^local sum : number : 6/);
    assert.match(blocks[1], new RegExp(`#1 update.* \\| ${file}:11\nlocal tick \\| number \\| 1\\.000000\n`));
    assert.match(blocks[1], new RegExp(`stopped ${file}:12\n`));
    // Detached at the end of the commands: the host finishes its ticks.
    assert.equal((await host.within(10000)).code, 0);
    assert.match(host.stdout, /\[host\] tick 50 total 300\nhost: done\n$/);
    const refused = cp.spawnSync(CLI, ['debug', '--attach', path.join(dir, 'none.sock')], { input: '', encoding: 'utf8' });
    assert.equal(refused.status, 1);
    assert.match(refused.stderr, /cannot attach to .*none\.sock/);
});

test('stock lua50 waiting for its debugger: stopOnEntry stops at the first line event, before any output', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'plain.lua': PLAIN });
    const address = path.join(dir, 'entry.sock');
    const env = { ...process.env, CORVEL_AGENT: address, CORVEL_AGENT_WAIT: '1', LD_PRELOAD: AGENT_LIB };
    const run = spawn(t, LUA50, ['plain.lua'], { cwd: dir, env });
    await until(() => fs.existsSync(address), 'agent socket');
    const { dc, stop } = await attach(t, address, {}, { stops: true, attach: { stopOnEntry: true } });
    // Lua 5.0 gives the first instruction (the closure of square) the line of its `end`.
    assert.deepEqual([stop.path, stop.lines], [path.join(dir, 'plain.lua'), [4]]);
    assert.equal(run.stdout, '');
    const at = await stepStop(dc, () => dc.nextRequest({ threadId: 1 }));
    assert.equal(at.line, 5);
    await dc.continueRequest({ threadId: 1 });
    assert.equal((await run.within(10000)).code, 0);
    assert.match(run.stdout, /^square\t3\t9\n/);
    await dc.disconnectRequest({});
});

// Attached to `address` with the uncaught errors filter: the first stop, with its event and
// exceptionInfo.
async function errorStop(t, address) {
    const { dc, event, stop } = await attach(t, address, {}, { filters: ['uncaught'], stops: true });
    const info = (await dc.customRequest('exceptionInfo', { threadId: 1 })).body;
    return { dc, stop: { event: event.body, info, ...stop } };
}

test('an error only the host catches stops at its line with its locals, then goes on to the host unchanged; a pcall-caught one does not stop', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'errors.lua': ERRORS });
    const file = path.join(dir, 'errors.lua');
    const plain = cp.spawnSync(HOST, ['-n', '5', 'errors.lua'], { cwd: dir, encoding: 'utf8' });
    assert.equal(plain.status, 1);
    assert.match(plain.stderr, /^host: errors\.lua:4: tick 3 is over 2\n$/);
    for (const [name, program] of [['shared', HOST], ['static', HOST_STATIC]]) {
        const host = await startHost(t, dir, 'errors.lua', ['-w', '-n', '5'], program);
        const { dc, stop } = await errorStop(t, host.address);
        assert.equal(stop.event.reason, 'exception', name);
        assert.equal(stop.event.text, 'errors.lua:4: tick 3 is over 2');
        assert.equal(stop.info.description, stop.event.text);
        assert.deepEqual([stop.path, stop.line, stop.lines], [file, 4, [4, 10]], name);
        assert.equal(stop.locals.limit, '2.000000');
        assert.equal(stop.variables.find((v) => v.name === 'frame').type, 'table');
        // The caught errors of ticks 1 to 3 went by without a stop.
        assert.equal(host.stdout, plain.stdout.split('\n').slice(0, 3).join('\n') + '\n');
        assert.equal(host.stderr.replace(/^host: debugger address .*\n/, ''), '', 'nothing reported before the user goes on');
        const terminated = dc.waitForEvent('terminated');
        await dc.continueRequest({ threadId: 1 });
        await terminated;
        const end = await host.within(10000);
        assert.equal(end.code, plain.status, name);
        assert.equal(host.stdout, plain.stdout, name);
        assert.equal(host.stderr.replace(/^host: debugger address .*\n/, ''), plain.stderr, name);
        await dc.disconnectRequest({});
    }
});

test('corvel-cli debug --attach names the error at an error stop; the end of its commands lets the error go on to the host', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'errors.lua': ERRORS });
    const file = path.join(dir, 'errors.lua');
    const plain = cp.spawnSync(HOST, ['-n', '5', 'errors.lua'], { cwd: dir, encoding: 'utf8' });
    const host = await startHost(t, dir, 'errors.lua', ['-w', '-n', '5']);
    const session = cp.spawn(CLI, ['debug', '--attach', host.address], { cwd: dir });
    let stdout = '';
    session.stdout.on('data', (d) => { stdout += d; });
    session.stdin.end(['print limit', ''].join('\n'));
    assert.equal(await new Promise((resolve) => session.on('close', resolve)), 0);
    assert.match(stdout, new RegExp(`^stopped ${file}:4 error: errors\\.lua:4: tick 3 is over 2\n#0 .* \\| ${file}:4\n`));
    assert.match(stdout, /local limit : number : 2\.000000/);
    const end = await host.within(10000);
    assert.equal(end.code, plain.status);
    assert.equal(host.stderr.replace(/^host: debugger address .*\n/, ''), plain.stderr);
});

test('stock lua50 under LD_PRELOAD: an uncaught error stops once where it was raised (nested call, wrapped coroutine); continue or a disconnect there gives the same traceback', { timeout: 60000 }, async (t) => {
    const dir = workDir(t, { 'errors.lua': LUA50_ERRORS, 'coroutines.lua': LUA50_COROUTINES });
    for (const [script, leave, text, lines, locals] of [
        ['errors.lua', 'continue', 'errors.lua:4: division of 7 by zero', [4, 10], { a: '7.000000', b: '0.000000', what: 'division of 7' }],
        ['errors.lua', 'disconnect', 'errors.lua:4: division of 7 by zero', [4, 10], { a: '7.000000', b: '0.000000', what: 'division of 7' }],
        ['coroutines.lua', 'continue', 'coroutines.lua:5: wrapped 42', [5], { n: '21.000000', twice: '42.000000' }],
    ]) {
        const file = path.join(dir, script);
        const plain = cp.spawnSync(LUA50, [script], { cwd: dir, encoding: 'utf8' });
        assert.equal(plain.status, 1);
        assert.ok(plain.stderr.includes(`${text}\nstack traceback:`), plain.stderr);
        const address = path.join(dir, `lua50-${script}-${leave}.sock`);
        const env = { ...process.env, CORVEL_AGENT: address, CORVEL_AGENT_WAIT: '1', LD_PRELOAD: AGENT_LIB };
        const run = spawn(t, LUA50, [script], { cwd: dir, env });
        await until(() => fs.existsSync(address), 'agent socket');
        const { dc, stop } = await errorStop(t, address);
        assert.equal(stop.event.reason, 'exception', leave);
        assert.equal(stop.event.text, text);
        assert.deepEqual([stop.path, stop.line, stop.lines], [file, lines[0], lines], script);
        assert.deepEqual(stop.locals, locals);
        // (Its standard output is a pipe, written at the exit.)
        assert.equal(run.stderr, '', 'no traceback before the user goes on');
        if (leave === 'continue') {
            const terminated = dc.waitForEvent('terminated');
            await dc.continueRequest({ threadId: 1 });
            await terminated;
        }
        await dc.disconnectRequest({});
        const end = await run.within(10000);
        assert.equal(end.code, plain.status, leave);
        assert.equal(run.stdout, plain.stdout, leave);
        assert.equal(run.stderr, plain.stderr, leave);
    }
});

// corvel-cli dap on input no real client sends: broken framing, bodies that are not JSON or
// not requests, unknown and out-of-order requests, garbage, a client that disappears. The
// server answers with an error or ends cleanly; it never crashes or hangs, and its stdout
// carries nothing but whole protocol messages.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { makeProject, rawAdapter, exitWithin } = require('./support');

const LOOP = 'local n = 0\nwhile true do\n  n = n + 1\nend\n';

function assertCleanStream(raw) {
    assert.equal(raw.framingError, null);
    assert.equal(raw.leftover, 0, 'nothing but whole messages on stdout');
}

async function launched(raw, project, extra) {
    const init = raw.request('initialize', { adapterID: 'lua50' });
    assert.equal((await raw.response(init)).success, true);
    const launch = raw.request('launch', { project: project.lpr, ...(extra || {}) });
    assert.equal((await raw.response(launch)).success, true);
}

test('broken framing: a message on stderr and a clean exit', { timeout: 30000 }, async () => {
    const cases = [
        ['a length that is no number', 'Content-Length: ten\r\n\r\n{}'],
        ['a header without a length', 'Content-Type: application/json\r\n\r\n{}'],
        ['a header line without a colon', 'GET / HTTP/1.1\r\n\r\n'],
        ['a length beyond any message', 'Content-Length: 99999999999\r\n\r\n'],
        ['endless bytes without a header end', 'x'.repeat(20000)],
    ];
    for (const [name, bytes] of cases) {
        const raw = rawAdapter();
        raw.write(bytes);
        const exit = await exitWithin(raw, 5000);
        assert.deepEqual(exit, { code: 1, signal: null }, name);
        assert.match(raw.stderr, /corvel-cli dap: .*ending the session/, name);
        assertCleanStream(raw);
    }
});

test('a message cut short by the end of input ends the session cleanly', { timeout: 30000 }, async () => {
    const raw = rawAdapter();
    raw.write('Content-Length: 100\r\n\r\n{"seq":1,"type":"requ');
    raw.close();
    const exit = await exitWithin(raw, 5000);
    assert.deepEqual(exit, { code: 1, signal: null });
    assert.match(raw.stderr, /ended inside a message/);
});

test('bodies that are not JSON requests get error responses and the session goes on', { timeout: 30000 }, async () => {
    const raw = rawAdapter();
    const bodies = ['hello', '{"seq":', '[1,2,3]', '42', '{"seq":"1","type":"request","command":"initialize"}',
                    '{"seq":2,"type":"request"}', '{"seq":3,"type":"request","command":7}', '{"seq":4,"type":"reply","command":"x"}',
                    '{"seq":5,"type":"request","command":"initialize","arguments":[1]}'.replace('initialize', 'threads'),
                    '\u00ff\u00fe', '{"seq":6,"type":"request","command":"initialize","arguments":{"linesStartAt1":"yes"}}'];
    for (const body of bodies.slice(0, -1))
        raw.frame(body);
    // The last one is a valid initialize (a wrong argument type is taken as the default).
    raw.frame(bodies.at(-1));
    const init = await raw.response(6);
    assert.equal(init.success, true);
    assert.equal(init.body.supportsConfigurationDoneRequest, true);
    const errors = raw.messages.filter((m) => m.type === 'response' && !m.success);
    assert.equal(errors.length, bodies.length - 1, JSON.stringify(raw.messages));
    assert.ok(errors.every((m) => typeof m.message === 'string' && m.message.length > 0));
    raw.close();
    assert.deepEqual(await exitWithin(raw, 5000), { code: 0, signal: null });
    assertCleanStream(raw);
});

test('unknown and out-of-order requests get error responses that say why', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', LOOP]]);
    t.after(project.remove);
    const raw = rawAdapter();
    const expectError = async (command, args, pattern) => {
        const response = await raw.response(raw.request(command, args));
        assert.equal(response.success, false, command);
        assert.equal(response.command, command);
        assert.match(response.message, pattern, command);
    };
    await expectError('launch', { project: project.lpr }, /initialize first/);
    await expectError('stackTrace', { threadId: 1 }, /initialize first/);
    assert.equal((await raw.response(raw.request('initialize', {}))).success, true);
    await expectError('initialize', {}, /already initialized/);
    await expectError('flyToTheMoon', {}, /unknown command: flyToTheMoon/);
    await expectError('configurationDone', {}, /launch first/);
    await expectError('setBreakpoints', { source: { path: project.file('main.lua') }, breakpoints: [{ line: 1 }] }, /launch first/);
    await expectError('launch', {}, /needs "project"/);
    await expectError('launch', { project: 5 }, /needs "project"/);
    const launch = raw.request('launch', { project: project.lpr });
    assert.equal((await raw.response(launch)).success, true);
    await raw.event('initialized');
    await expectError('launch', { project: project.lpr }, /already been launched/);
    await expectError('next', { threadId: 1 }, /not paused/);
    await expectError('setBreakpoints', { breakpoints: [] }, /source\.path/);
    assert.equal((await raw.response(raw.request('configurationDone'))).success, true);
    await expectError('configurationDone', {}, /already been started/);
    await expectError('stackTrace', { threadId: 1 }, /not paused/);
    await expectError('continue', { threadId: 1 }, /not paused/);
    await expectError('evaluate', { expression: 'n', context: 'watch' }, /not paused/);
    assert.equal((await raw.response(raw.request('pause', { threadId: 1 }))).success, true);
    await raw.event('stopped');
    await expectError('pause', { threadId: 1 }, /not running/);
    await expectError('scopes', { frameId: 99 }, /no such stack frame/);
    await expectError('variables', { variablesReference: 12345 }, /no such variables reference/);
    await expectError('evaluate', { context: 'watch' }, /needs an expression/);
    const disconnect = raw.request('disconnect', {});
    assert.equal((await raw.response(disconnect)).success, true);
    assert.deepEqual(await exitWithin(raw, 5000), { code: 0, signal: null });
    assertCleanStream(raw);
});

test('seeded garbage never crashes or hangs the server', { timeout: 60000 }, async () => {
    let seed = 12345;
    const random = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
    };
    const pieces = ['Content-Length: ', '\r\n', '\r\n\r\n', '{', '}', '"seq":1,', '"type":"request",', '"command":"',
                    'initialize', 'launch', 'next', '"', ':', '12', '-3', '\u0000', '\u00ff', ' '];
    for (let round = 0; round < 25; round++) {
        const raw = rawAdapter();
        let bytes = '';
        const count = 1 + Math.floor(random() * 40);
        for (let i = 0; i < count; i++)
            bytes += random() < 0.8 ? pieces[Math.floor(random() * pieces.length)] : String.fromCharCode(Math.floor(random() * 256));
        // Some rounds send whole frames of garbage bodies, some raw bytes.
        if (round % 2 === 0)
            raw.frame(bytes);
        else
            raw.write(Buffer.from(bytes, 'latin1'));
        raw.close();
        const exit = await exitWithin(raw, 8000);
        assert.equal(exit.signal, null, `round ${round}: ${JSON.stringify(bytes)}`);
        assert.ok(exit.code === 0 || exit.code === 1, `round ${round} exit ${exit.code}`);
        assert.equal(raw.framingError, null);
    }
});

test('a client that disappears ends the run, running or paused', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', LOOP]]);
    t.after(project.remove);
    for (const paused of [false, true]) {
        const raw = rawAdapter();
        await launched(raw, project);
        await raw.response(raw.request('configurationDone'));
        if (paused) {
            raw.request('pause', { threadId: 1 });
            await raw.event('stopped');
        }
        raw.close();
        assert.deepEqual(await exitWithin(raw, 5000), { code: 0, signal: null }, paused ? 'paused' : 'running');
    }
});

test('the program reads no protocol input and writes none: its stdin is empty, its children write to stderr, its bytes arrive', { timeout: 30000 }, async (t) => {
    const main = 'print("got", io.read("*l"))\nos.execute("echo from-child")\nio.stdout:write("done\\n")\n' +
                 '_ALERT("caf\\233 \\226\\130\\172")\n';
    const project = makeProject([['init.lua', 'loadlib("stdlib.dll")\n'], ['main.lua', main]]);
    t.after(project.remove);
    const raw = rawAdapter();
    await launched(raw, project);
    await raw.response(raw.request('configurationDone'));
    await raw.event('terminated');
    const output = raw.messages.filter((m) => m.event === 'output' && m.body.category === 'stdout').map((m) => m.body.output).join('');
    // The last line is not UTF-8, so its bytes are read as Latin-1: nothing is lost.
    assert.equal(output, 'got\tnil\ndone\ncaf\u00e9 \u00e2\u0082\u00ac\n');
    assert.match(raw.stderr, /from-child/);
    raw.request('disconnect');
    assert.deepEqual(await exitWithin(raw, 5000), { code: 0, signal: null });
    assertCleanStream(raw);
});

test('terminate at once after the run starts, and a second terminate, end it once', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', LOOP]]);
    t.after(project.remove);
    const raw = rawAdapter();
    await launched(raw, project);
    raw.request('configurationDone');
    const first = raw.request('terminate');
    const second = raw.request('terminate');
    assert.equal((await raw.response(first)).success, true);
    assert.equal((await raw.response(second)).success, true);
    await raw.event('terminated');
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(raw.messages.filter((m) => m.event === 'exited').length, 1);
    assert.equal(raw.messages.filter((m) => m.event === 'terminated').length, 1);
    raw.request('disconnect');
    assert.deepEqual(await exitWithin(raw, 5000), { code: 0, signal: null });
    assertCleanStream(raw);
});

test('deeply nested and huge bodies get an answer, not a crash', { timeout: 30000 }, async () => {
    const raw = rawAdapter();
    raw.frame('['.repeat(200000) + ']'.repeat(200000));
    raw.frame(JSON.stringify({ seq: 2, type: 'request', command: 'x'.repeat(5000000) }));
    raw.frame(JSON.stringify({ seq: 3, type: 'request', command: 'initialize' }));
    assert.equal((await raw.response(3)).success, true);
    assert.equal((await raw.response(2)).success, false);
    assert.equal(raw.messages[0].success, false);
    raw.close();
    assert.deepEqual(await exitWithin(raw, 5000), { code: 0, signal: null });
});

test('a client that stops reading ends the session at the next write', { timeout: 30000 }, async (t) => {
    const main = 'local n = 0\nwhile true do\n  n = n + 1\n  _ALERT(n)\nend\n';
    const project = makeProject([['main.lua', main]]);
    t.after(project.remove);
    const raw = rawAdapter();
    await launched(raw, project);
    raw.request('configurationDone');
    await raw.waitFor((m) => m.event === 'output' && m.body.category === 'stdout', 'program output');
    raw.stopReading();
    assert.deepEqual(await exitWithin(raw, 5000), { code: 0, signal: null });
});

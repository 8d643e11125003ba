// What the DAP tests share: projects built with the real corvel-cli, the DebugClient of
// @vscode/debugadapter-testsupport on `corvel-cli dap`, corvel-cli debug's stop blocks for
// comparison, and a raw connection for input no real client would send.
'use strict';

const assert = require('node:assert/strict');
const cp = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

let DebugClient;
try {
    ({ DebugClient } = require('@vscode/debugadapter-testsupport'));
} catch (error) {
    console.error('The DAP tests need @vscode/debugadapter-testsupport in tests/dap/node_modules: ' +
                  'run scripts/setup.sh (it runs npm ci there).');
    process.exit(1);
}

const CLI = process.env.CORVEL_CLI;
if (!CLI || !fs.existsSync(CLI)) {
    console.error(`CORVEL_CLI must name the built corvel-cli (it is "${CLI || ''}")`);
    process.exit(1);
}

function cli(args, input) {
    return cp.spawnSync(CLI, args, { input: input || '', encoding: 'utf8', timeout: 60000 });
}

// A project Demo in a fresh directory with these sources in this order.
function makeProject(sources) {
    // The folder is named after the project, as an editor's workspace folder often is.
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'corvel-dap-'));
    const dir = path.join(root, 'Demo');
    fs.mkdirSync(dir);
    assert.equal(cli(['new', 'Demo', dir]).status, 0);
    const lpr = path.join(dir, 'Demo.lpr');
    for (const [name, text] of sources) {
        fs.writeFileSync(path.join(dir, name), text);
        const added = cli(['add', lpr, path.join(dir, name)]);
        assert.equal(added.status, 0, added.stderr);
    }
    return { dir, lpr, file: (name) => path.join(dir, name), remove: () => fs.rmSync(root, { recursive: true, force: true }) };
}

// corvel-cli debug's report: one block per stop (position, rows, locals) and the other lines.
function cliDebug(lpr, commands) {
    const result = cli(['debug', lpr], commands.map((c) => c + '\n').join(''));
    assert.equal(result.status, 0, result.stderr);
    const stops = [];
    const lines = [];
    let stop = null;
    for (const line of result.stdout.split('\n')) {
        let m;
        if ((m = /^stopped (.*?):(\d+)(?: error: (.*))?$/.exec(line))) {
            stop = { file: m[1], line: Number(m[2]), frames: [], locals: [] };
            if (m[3] !== undefined)
                stop.error = m[3];
        } else if (stop && line === 'paused') {
            stops.push(stop);
            stop = null;
        } else if (stop && (m = /^#\d+ (.*) \| (.*):(\d+)$/.exec(line))) {
            stop.frames.push({ name: m[1], path: m[2], line: Number(m[3]) });
        } else if (stop && (m = /^local (.*?) \| (.*?) \| (.*)$/.exec(line))) {
            stop.locals.push({ name: m[1], type: m[2], value: m[3] });
        } else if (!stop) {
            lines.push(line);
        }
    }
    return { stops, lines, stdout: result.stdout };
}

// A DebugClient on `corvel-cli dap`, or on another command that starts it.
async function startClient(t, command) {
    const dc = command ? new DebugClient(command, '', 'lua50', { env: { ...process.env, CORVEL_CLI: CLI } })
                       : new DebugClient(CLI, 'dap', 'lua50');
    dc.defaultTimeout = 10000;
    await dc.start();
    t.after(() => dc.stop());
    return dc;
}

// Every output event from now on, in order.
function recordOutput(dc) {
    const events = [];
    dc.on('output', (event) => events.push(event.body));
    return {
        events,
        text: (category) => events.filter((e) => e.category === category).map((e) => e.output).join(''),
    };
}

// initialize, launch and the breakpoints (and the exception filters, when given), then
// configurationDone: the run starts.
async function launch(dc, project, breakpoints, extra, filters) {
    const initialized = dc.waitForEvent('initialized');
    await dc.initializeRequest();
    await dc.launchRequest({ project: project.lpr, ...(extra || {}) });
    await initialized;
    const answers = {};
    for (const [name, lines] of Object.entries(breakpoints || {})) {
        const response = await dc.setBreakpointsRequest({
            source: { path: project.file(name) },
            breakpoints: lines.map((line) => ({ line })),
        });
        answers[name] = response.body.breakpoints;
    }
    if (filters)
        answers.filters = (await dc.setExceptionBreakpointsRequest({ filters })).body.breakpoints;
    await dc.configurationDoneRequest();
    return answers;
}

// Waits for the next stop after `action` and reads what a stop block of corvel-cli shows.
async function stopAfter(dc, action, reason) {
    const stopped = dc.waitForEvent('stopped');
    await action();
    const event = await stopped;
    if (reason)
        assert.equal(event.body.reason, reason);
    return { reason: event.body.reason, ...(await readStop(dc)) };
}

async function readStop(dc) {
    const trace = await dc.stackTraceRequest({ threadId: 1 });
    const frames = trace.body.stackFrames;
    const scopes = await dc.scopesRequest({ frameId: frames[0].id });
    const variables = await dc.variablesRequest({ variablesReference: scopes.body.scopes[0].variablesReference });
    return {
        file: frames[0].source.path,
        line: frames[0].line,
        frames: frames.map((f) => ({ name: f.name, path: f.source.path, line: f.line })),
        locals: variables.body.variables.map((v) => ({ name: v.name, type: v.type, value: v.value })),
        variables: variables.body.variables,
        frameIds: frames.map((f) => f.id),
    };
}

// A connection without a client library: raw bytes in, every framed message out.
function rawAdapter() {
    const child = cp.spawn(CLI, ['dap'], { stdio: ['pipe', 'pipe', 'pipe'] });
    const messages = [];
    let buffer = Buffer.alloc(0);
    let stderr = '';
    let framingError = null;
    const waiters = [];
    const notify = () => {
        for (const w of waiters.splice(0))
            w();
    };
    child.stdout.on('data', (data) => {
        buffer = Buffer.concat([buffer, data]);
        for (;;) {
            const end = buffer.indexOf('\r\n\r\n');
            if (end < 0)
                break;
            const m = /^Content-Length: (\d+)$/.exec(buffer.subarray(0, end).toString('latin1'));
            if (!m) {
                framingError = 'bad header from the adapter: ' + buffer.subarray(0, end).toString('latin1');
                break;
            }
            const length = Number(m[1]);
            if (buffer.length < end + 4 + length)
                break;
            const body = buffer.subarray(end + 4, end + 4 + length).toString('utf8');
            buffer = buffer.subarray(end + 4 + length);
            try {
                messages.push(JSON.parse(body));
            } catch (error) {
                framingError = 'a body from the adapter is not JSON: ' + body;
            }
        }
        notify();
    });
    child.stderr.on('data', (data) => {
        stderr += data.toString();
    });
    child.stdin.on('error', () => {});
    const exited = new Promise((resolve) => child.on('exit', (code, signal) => { notify(); resolve({ code, signal }); }));
    let seq = 0;
    const raw = {
        messages,
        get stderr() { return stderr; },
        get framingError() { return framingError; },
        // The stream left over must be empty: nothing but whole messages on stdout.
        get leftover() { return buffer.length; },
        exited,
        write: (bytes) => child.stdin.write(bytes),
        close: () => child.stdin.end(),
        // The client stops reading: the adapter's next write finds no reader.
        stopReading: () => child.stdout.destroy(),
        kill: () => child.kill('SIGKILL'),
        frame: (body) => child.stdin.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`),
        request: (command, args) => {
            seq += 1;
            raw.frame(JSON.stringify({ seq, type: 'request', command, arguments: args || {} }));
            return seq;
        },
        async waitFor(predicate, what, timeout = 10000) {
            const deadline = Date.now() + timeout;
            for (;;) {
                const found = messages.find(predicate);
                if (found)
                    return found;
                if (child.exitCode !== null || child.signalCode !== null || Date.now() > deadline)
                    throw new Error(`no ${what} (stderr: ${stderr})`);
                await new Promise((resolve) => {
                    waiters.push(resolve);
                    setTimeout(resolve, 50);
                });
            }
        },
        response: (requestSeq, what) => raw.waitFor((m) => m.type === 'response' && m.request_seq === requestSeq, what || `response to ${requestSeq}`),
        event: (name) => raw.waitFor((m) => m.type === 'event' && m.event === name, `${name} event`),
    };
    return raw;
}

// Resolves with the exit, or fails when the adapter has not ended in time.
async function exitWithin(raw, milliseconds) {
    let timer;
    const timeout = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error(`the adapter did not end within ${milliseconds} ms`)), milliseconds);
    });
    try {
        return await Promise.race([raw.exited, timeout]);
    } finally {
        clearTimeout(timer);
        raw.kill();
    }
}

module.exports = { CLI, cli, makeProject, cliDebug, startClient, recordOutput, launch, stopAfter, readStop, rawAdapter, exitWithin };

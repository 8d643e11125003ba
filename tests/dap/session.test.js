// corvel-cli dap driven by the DebugClient of @vscode/debugadapter-testsupport: stops, steps
// and inspection checked against what corvel-cli debug reports for the same program, output,
// errors, pause and terminate.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { cli, makeProject, cliDebug, startClient, recordOutput, launch, stopAfter, readStop } = require('./support');

const STDLIB = ['init.lua', 'loadlib("stdlib.dll")\n'];

const CALLS = [
    'local function add(a, b)',              // 1
    '  local sum = a + b',                   // 2
    '  return sum',                          // 3
    'end',                                   // 4
    'local function twice(n)',               // 5
    '  local first = add(n, n)',             // 6
    '  return add(first, first)',            // 7
    'end',                                   // 8
    'local t = {name = "box", size = 3, inner = {1, 2}}', // 9
    'local r = twice(2)',                    // 10
    'print("r", r)',                         // 11
    'r = twice(r)',                          // 12
    '',
].join('\n');

const LOOP = 'local n = 0\nwhile true do\n  n = n + 1\nend\n';

// The client's step requests under corvel-cli debug's names.
const STEPS = {
    step: (dc) => dc.stepInRequest({ threadId: 1 }),
    next: (dc) => dc.nextRequest({ threadId: 1 }),
    out: (dc) => dc.stepOutRequest({ threadId: 1 }),
    go: (dc) => dc.continueRequest({ threadId: 1 }),
};

const COROUTINES = [
    'local function gen(n)',                  // 1
    '  for i = 1, n do',                      // 2
    '    coroutine.yield(i * 2)',             // 3
    '  end',                                  // 4
    'end',                                    // 5
    'local co = coroutine.create(gen)',       // 6
    'local ok, v = coroutine.resume(co, 3)',  // 7
    'local function risky(x)',                // 8
    '  local y = x .. "!"',                   // 9
    '  return y',                             // 10
    'end',                                    // 11
    'local good, r = pcall(risky, "hi")',     // 12
    'ok, v = coroutine.resume(co)',           // 13
    'print(v, r)',                            // 14
    '',
].join('\n');

// Each case: a program, its breakpoints in main.lua and the steps after the first stop; every
// step stops, and the run ends at the final go.
const WALKS = [
    // Into add, over its lines, out of a tail call, over a call that meets a breakpoint.
    { name: 'calls', main: CALLS, breakpoints: [6, 12], steps: ['step', 'next', 'next', 'step', 'out', 'out', 'next', 'next'] },
    // Over a yield to the resumer and back into the coroutine; a pcall's C level between rows.
    { name: 'coroutines and pcall', main: COROUTINES, breakpoints: [3, 9], steps: ['next', 'next', 'step', 'next', 'go', 'next'] },
    { name: 'stepping into everything', main: COROUTINES, breakpoints: [7], steps: Array(10).fill('step') },
];

for (const walk of WALKS) {
    test(`${walk.name}: stops, frames and locals exactly where corvel-cli debug has them`, { timeout: 60000 }, async (t) => {
        const project = makeProject([STDLIB, ['main.lua', walk.main]]);
        t.after(project.remove);
        for (const line of walk.breakpoints)
            assert.equal(cli(['break', project.lpr, project.file('main.lua'), String(line)]).status, 0);
        // No quit at the end: corvel-cli takes quit at once, the end of input waits for the last stop.
        const expected = cliDebug(project.lpr, walk.steps).stops;
        assert.equal(expected.length, walk.steps.length + 1, 'corvel-cli debug stopped after every step');

        const dc = await startClient(t);
        const answers = {};
        const seen = [await stopAfter(dc, async () => Object.assign(answers, await launch(dc, project, { 'main.lua': walk.breakpoints })))];
        assert.deepEqual(answers['main.lua'].map((b) => [b.verified, b.line]), walk.breakpoints.map((line) => [true, line]));
        for (const step of walk.steps)
            seen.push(await stopAfter(dc, () => STEPS[step](dc)));
        seen.forEach((stop, i) => {
            assert.deepEqual({ file: stop.file, line: stop.line, frames: stop.frames, locals: stop.locals },
                             { file: expected[i].file, line: expected[i].line, frames: expected[i].frames, locals: expected[i].locals },
                             `stop ${i}`);
            const atBreakpoint = walk.breakpoints.includes(stop.line) && stop.file === project.file('main.lua');
            assert.equal(stop.reason, atBreakpoint ? 'breakpoint' : 'step', `reason of stop ${i}`);
        });
        const exited = dc.waitForEvent('exited');
        await dc.continueRequest({ threadId: 1 });
        assert.equal((await exited).body.exitCode, 0);
    });
}

test('a table local expands one level at a time, keys and values as the engine formats them', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', CALLS]]);
    t.after(project.remove);
    const dc = await startClient(t);
    const stop = await stopAfter(dc, () => launch(dc, project, { 'main.lua': [10] }), 'breakpoint');
    const table = stop.variables.find((v) => v.name === 't');
    assert.deepEqual([table.type, table.value], ['table', '']);
    assert.ok(table.variablesReference > 0);
    const children = (await dc.variablesRequest({ variablesReference: table.variablesReference })).body.variables;
    const byName = Object.fromEntries(children.map((v) => [v.name, v]));
    assert.deepEqual(Object.keys(byName).sort(), ['inner', 'name', 'size']);
    assert.deepEqual([byName.name.type, byName.name.value, byName.name.variablesReference], ['string', 'box', 0]);
    assert.deepEqual([byName.size.type, byName.size.value], ['number', '3.000000']);
    assert.deepEqual([byName.inner.type, byName.inner.value], ['table', '']);
    const inner = (await dc.variablesRequest({ variablesReference: byName.inner.variablesReference })).body.variables;
    assert.deepEqual(inner.map((v) => [v.name, v.type, v.value]).sort(),
                     [['1.000000', 'number', '1.000000'], ['2.000000', 'number', '2.000000']]);
    // References end with the stop.
    await stopAfter(dc, () => dc.nextRequest({ threadId: 1 }), 'step');
    await assert.rejects(dc.variablesRequest({ variablesReference: byName.inner.variablesReference }), /no such variables reference/);
});

const TABLES = [
    'local up = 1',                                              // 1
    'local t = {10, 20, name = "box", inner = {x = 1}}',         // 2
    't.me = t',                                                  // 3
    'local big = {}',                                            // 4
    'for i = 1, 10000 do big[i] = i end',                        // 5
    'local function f(n)',                                       // 6
    '  local m = n + up',                                        // 7
    '  return m',                                                // 8
    'end',                                                       // 9
    'local r = f(1)',                                            // 10
    '_ALERT("r=" .. r .. " x=" .. t.inner.x .. " up=" .. up)',   // 11
    '',
].join('\n');

test('tables open in order with a cycle as a reference, 10,000 fields, the upvalues scope, and setVariable', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', TABLES]]);
    t.after(project.remove);
    const dc = await startClient(t);
    const output = recordOutput(dc);
    const stop = await stopAfter(dc, () => launch(dc, project, { 'main.lua': [7] }), 'breakpoint');
    const scopes = (await dc.scopesRequest({ frameId: stop.frameIds[0] })).body.scopes;
    assert.deepEqual(scopes.map((s) => s.name), ['Locals', 'Upvalues']);
    const upvalues = (await dc.variablesRequest({ variablesReference: scopes[1].variablesReference })).body.variables;
    assert.deepEqual(upvalues.map((v) => [v.name, v.value]), [['up', '1.000000']]);

    // The main chunk's table: array part, then the keys sorted; itself met again is a reference.
    const main = (await dc.scopesRequest({ frameId: stop.frameIds[1] })).body.scopes;
    assert.equal(main[1].variablesReference, 0);   // the main chunk has no upvalues
    const locals = (await dc.variablesRequest({ variablesReference: main[0].variablesReference })).body.variables;
    const table = locals.find((v) => v.name === 't');
    const fields = (await dc.variablesRequest({ variablesReference: table.variablesReference })).body.variables;
    assert.deepEqual(fields.map((v) => [v.name, v.value, v.variablesReference > 0]),
                     [['1.000000', '10.000000', false], ['2.000000', '20.000000', false], ['inner', '', true],
                      ['me', 'reference to t', false], ['name', 'box', false]]);
    const inner = fields.find((v) => v.name === 'inner');
    assert.deepEqual((await dc.variablesRequest({ variablesReference: inner.variablesReference })).body.variables.map((v) => [v.name, v.value]),
                     [['x', '1.000000']]);
    const big = locals.find((v) => v.name === 'big');
    const all = (await dc.variablesRequest({ variablesReference: big.variablesReference })).body.variables;
    assert.equal(all.length, 10000);
    assert.deepEqual([all[0].value, all[9999].name], ['1.000000', '10000.000000']);
    const watched = (await dc.evaluateRequest({ expression: 't.inner', context: 'watch', frameId: stop.frameIds[1] })).body;
    assert.deepEqual((await dc.variablesRequest({ variablesReference: watched.variablesReference })).body.variables.map((v) => v.name), ['x']);
    const fn = locals.find((v) => v.name === 'f');
    const fnRows = (await dc.variablesRequest({ variablesReference: fn.variablesReference })).body.variables;
    assert.equal(fnRows[0].name, 'defined');
    assert.ok(fnRows[0].value.endsWith('main.lua:6'), fnRows[0].value);

    // setVariable: a local from an expression of its frame, an upvalue, a field; a bad one says why.
    const frameLocals = scopes[0].variablesReference;
    assert.deepEqual((await dc.setVariableRequest({ variablesReference: frameLocals, name: 'n', value: 'n * 40 + up' })).body,
                     { value: '41.000000', type: 'number', variablesReference: 0 });
    await dc.setVariableRequest({ variablesReference: scopes[1].variablesReference, name: 'up', value: '2' });
    await dc.setVariableRequest({ variablesReference: inner.variablesReference, name: 'x', value: '"changed"' });
    await assert.rejects(dc.setVariableRequest({ variablesReference: frameLocals, name: 'n', value: 'nosuch.x' }),
                         /Cannot set n: attempt to index global `nosuch' \(a nil value\)/);
    await assert.rejects(dc.setVariableRequest({ variablesReference: frameLocals, name: 'zz', value: '1' }), /zz/);
    const after = (await dc.variablesRequest({ variablesReference: frameLocals })).body.variables;
    assert.deepEqual(after.map((v) => [v.name, v.value]), [['n', '41.000000']]);

    const exited = dc.waitForEvent('exited');
    await dc.continueRequest({ threadId: 1 });
    await exited;
    assert.match(output.events.map((e) => e.output).join(''), /r=43 x=changed up=2/);
});

test('evaluate gives the watch text for watch and repl and the value tip for hover, as corvel-cli debug', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', CALLS]]);
    t.after(project.remove);
    assert.equal(cli(['break', project.lpr, project.file('main.lua'), '3']).status, 0);
    const cases = ['sum', 'a + b * 2', 'a, "x"', 'nosuch', 'a +', 'nosuch.field', 'add'];
    const hovers = ['sum', 'a', 'twice', 'nosuch'];
    // `frame 0` waits for the stop, so the watches are added to a paused program and printed.
    const report = cliDebug(project.lpr, ['frame 0', ...cases.map((c) => 'watch ' + c), ...hovers.map((h) => 'print ' + h), 'frame 1', 'watch n']);
    const watchLines = report.lines.filter((l) => l.startsWith('watch '));
    const hoverLines = report.lines.filter((l) => /^(local|global) [^|]* : /.test(l) || l === 'not found');
    // Watch N is printed when it is added; `frame 1` prints every watch again for row 1.
    const watchText = (number) => watchLines.filter((l) => l.startsWith(`watch ${number} `)).map((l) => l.slice(l.indexOf(' = ') + 3));

    const dc = await startClient(t);
    const stop = await stopAfter(dc, () => launch(dc, project, { 'main.lua': [3] }), 'breakpoint');
    for (const [i, expression] of cases.entries()) {
        for (const context of ['watch', 'repl']) {
            const response = await dc.evaluateRequest({ expression, context, frameId: stop.frameIds[0] });
            assert.equal(response.body.result, watchText(i + 1)[0], `${context} ${expression}`);
        }
    }
    const outer = await dc.evaluateRequest({ expression: 'n', context: 'watch', frameId: stop.frameIds[1] });
    assert.equal(outer.body.result, watchText(cases.length + 1).at(-1));
    for (const [i, name] of hovers.entries()) {
        if (hoverLines[i] === 'not found') {
            await assert.rejects(dc.evaluateRequest({ expression: name, context: 'hover', frameId: stop.frameIds[0] }));
        } else {
            const response = await dc.evaluateRequest({ expression: name, context: 'hover', frameId: stop.frameIds[0] });
            assert.equal(response.body.result, hoverLines[i], `hover ${name}`);
        }
    }
    assert.ok(hoverLines.includes('not found'));
});

test('the program output arrives in order as stdout, then the exit line, exit code 0', { timeout: 30000 }, async (t) => {
    const main = 'print("one")\nio.write("two", 3, "\\n")\n_ALERT("four")\nio.stdout:write("five\\n")\nprint(string.rep("x", 3))\n';
    const project = makeProject([STDLIB, ['main.lua', main]]);
    t.after(project.remove);
    const run = cli(['run', project.lpr]);
    assert.equal(run.status, 0);

    const dc = await startClient(t);
    const output = recordOutput(dc);
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    await launch(dc, project);
    assert.equal((await exited).body.exitCode, 0);
    await terminated;
    assert.equal(output.text('stdout') + 'The program has exited...\n', run.stdout);
    assert.equal(output.text('stderr'), '');
    const categories = output.events.map((e) => e.category);
    assert.ok(output.text('console').startsWith('------------------ Project Demo -------------------\n'));
    assert.equal(output.events.at(-1).output, 'The program has exited...\n');
    assert.equal(categories.lastIndexOf('console'), categories.length - 1);
    assert.equal(categories.indexOf('stdout') > categories.indexOf('console'), true, 'the build text comes first');
});

test('a run-time error: its message and traceback as stderr, exit code 1 as corvel-cli run says', { timeout: 30000 }, async (t) => {
    const main = 'print("before")\nlocal function f(x)\n  return x.field\nend\nf(nil)\nprint("never")\n';
    const project = makeProject([STDLIB, ['main.lua', main]]);
    t.after(project.remove);
    const run = cli(['run', project.lpr]);
    assert.equal(run.status, 1);

    const dc = await startClient(t);
    const output = recordOutput(dc);
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    // With the error filter off, as run does not stop at errors either.
    await launch(dc, project, {}, {}, []);
    assert.equal((await exited).body.exitCode, 1);
    await terminated;
    assert.equal(output.text('stdout'), 'before\n');
    assert.match(output.text('stderr'), /attempt to index local `x' \(a nil value\)\nstack traceback:\n/);
    assert.equal('before\n' + output.text('stderr') + 'The program has exited...\n', run.stdout);
});

test('output keeps NUL bytes, and an error value that is not a string is named, as corvel-cli run says', { timeout: 30000 }, async (t) => {
    const main = 'print("a\\0b")\nio.write("\\0", "c\\0\\n")\n_ALERT("d\\0")\nerror({})\n';
    const project = makeProject([STDLIB, ['main.lua', main]]);
    t.after(project.remove);
    const run = cli(['run', project.lpr]);
    assert.equal(run.status, 1);

    const dc = await startClient(t);
    const output = recordOutput(dc);
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    // With the error filter off, as run does not stop at errors either.
    await launch(dc, project, {}, {}, []);
    assert.equal((await exited).body.exitCode, 1);
    await terminated;
    assert.equal(output.text('stdout'), 'a\u0000b\n\u0000c\u0000\nd\u0000\n');
    assert.ok(output.text('stderr').startsWith("(error object is not a string)\nstack traceback:\n   1-  [C]: in function `error'\n"),
              output.text('stderr'));
    assert.equal(output.text('stdout') + output.text('stderr') + 'The program has exited...\n', run.stdout);
});

// The program runs in the adapter's process: a plug-in's chdir must not move where the
// session resolves a path, nor where a later request finds the project's files.
test("a plug-in's chdir moves neither the session's paths nor its breakpoints", { timeout: 30000 }, async (t) => {
    const plugin = path.join(path.dirname(process.env.CORVEL_CLI), 'test-plugins', 'test_chdir.so');
    const away = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'corvel-dap-away-'));
    t.after(() => fs.rmSync(away, { recursive: true, force: true }));
    // Deeper than the adapter's own directory, so no relative path resolves alike from both.
    const elsewhere = path.join(away, ...process.cwd().split(path.sep), 'deeper');
    fs.mkdirSync(elsewhere, { recursive: true });
    const main = `loadlib([[${plugin}]])\nchdir([[${elsewhere}]])\nlocal a = 1\na = 2\n`;
    const project = makeProject([['main.lua', main]]);
    t.after(project.remove);
    const dc = await startClient(t);
    const initialized = dc.waitForEvent('initialized');
    await dc.initializeRequest();
    await dc.launchRequest({ project: path.relative(process.cwd(), project.lpr) });
    await initialized;
    await dc.setBreakpointsRequest({ source: { path: project.file('main.lua') }, breakpoints: [{ line: 3 }] });
    const stop = await stopAfter(dc, () => dc.configurationDoneRequest(), 'breakpoint');
    assert.equal(stop.line, 3);
    // Relative to where the adapter started, not to where the program went.
    const relative = path.relative(process.cwd(), project.file('main.lua'));
    const during = (await dc.setBreakpointsRequest({ source: { path: relative }, breakpoints: [{ line: 4 }] })).body.breakpoints;
    assert.deepEqual(during.map((b) => [b.verified, b.line]), [[true, 4]]);
    const next = await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint');
    assert.equal(next.line, 4);
});

test('pause stops a tight loop, twice; terminate while running ends it', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', LOOP]]);
    t.after(project.remove);
    const dc = await startClient(t);
    await launch(dc, project);
    for (let round = 0; round < 2; round++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        const stop = await stopAfter(dc, () => dc.pauseRequest({ threadId: 1 }), 'pause');
        assert.equal(stop.file, project.file('main.lua'));
        assert.ok([2, 3].includes(stop.line), `paused at line ${stop.line}`);
        assert.deepEqual(stop.locals.map((l) => [l.name, l.type]), [['n', 'number']]);
        const continued = dc.waitForEvent('continued');
        await dc.continueRequest({ threadId: 1 });
        await continued;
    }
    const output = recordOutput(dc);
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    await dc.terminateRequest();
    await exited;
    await terminated;
    assert.equal(output.text('console'), 'The program has exited...\n');
});

test('terminate while paused ends the run; later requests are refused', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', CALLS]]);
    t.after(project.remove);
    const dc = await startClient(t);
    await stopAfter(dc, () => launch(dc, project, { 'main.lua': [2] }), 'breakpoint');
    const terminated = dc.waitForEvent('terminated');
    await dc.terminateRequest();
    await terminated;
    await assert.rejects(dc.stackTraceRequest({ threadId: 1 }), /ended/);
    await assert.rejects(dc.nextRequest({ threadId: 1 }), /ended/);
});

test('stopOnEntry stops at the first line of the first file', { timeout: 30000 }, async (t) => {
    const project = makeProject([STDLIB, ['main.lua', CALLS]]);
    t.after(project.remove);
    const dc = await startClient(t);
    const stop = await stopAfter(dc, () => launch(dc, project, {}, { stopOnEntry: true }), 'entry');
    assert.deepEqual([stop.file, stop.line], [project.file('init.lua'), 1]);
    const next = await stopAfter(dc, () => dc.nextRequest({ threadId: 1 }), 'step');
    assert.deepEqual([next.file, next.line], [project.file('main.lua'), 4]);
});

test('breakpoints answer the line they stop at, are saved in the project, and snap during a run', { timeout: 30000 }, async (t) => {
    const main = '-- a comment\n\nlocal a = 1\n\nlocal b = 2\nlocal c = 3\n';
    const project = makeProject([['main.lua', main], ['other.lua', 'local z = 0\n']]);
    t.after(project.remove);
    const dc = await startClient(t);
    const initialized = dc.waitForEvent('initialized');
    await dc.initializeRequest();
    await dc.launchRequest({ project: project.lpr });
    await initialized;
    const before = (await dc.setBreakpointsRequest({ source: { path: project.file('main.lua') }, breakpoints: [{ line: 1 }, { line: 5 }, { line: 40 }] })).body.breakpoints;
    assert.deepEqual(before.map((b) => [b.verified, b.line]), [[true, 3], [true, 5], [true, 6]]);
    // The older form, lines without breakpoint objects, sets the same.
    const legacy = (await dc.setBreakpointsRequest({ source: { path: project.file('other.lua') }, lines: [1] })).body.breakpoints;
    assert.deepEqual(legacy.map((b) => [b.verified, b.line]), [[true, 1]]);
    const outside = (await dc.setBreakpointsRequest({ source: { path: '/nowhere/x.lua' }, breakpoints: [{ line: 1 }] })).body.breakpoints;
    assert.equal(outside[0].verified, false);
    // Saved as corvel-cli break saves them: the lines as given, moved by the run's relocation.
    assert.match(cli(['info', project.lpr]).stdout, /main\.lua \| \.\\main\.lua \| breakpoints: 1 5 40\n.*other\.lua \| breakpoints: 1\n/s);
    const stop = await stopAfter(dc, () => dc.configurationDoneRequest(), 'breakpoint');
    assert.equal(stop.line, 3);
    const during = (await dc.setBreakpointsRequest({ source: { path: project.file('main.lua') }, breakpoints: [{ line: 4 }] })).body.breakpoints;
    assert.deepEqual(during.map((b) => [b.verified, b.line]), [[true, 5]]);
    assert.match(cli(['info', project.lpr]).stdout, /main\.lua \| \.\\main\.lua \| breakpoints: 5\n/);
    const next = await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint');
    assert.equal(next.line, 5);
});

test('a failed build ends the session with an error that names it', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', 'local x = = 1\n']]);
    t.after(project.remove);
    const dc = await startClient(t);
    const output = recordOutput(dc);
    const terminated = dc.waitForEvent('terminated');
    await dc.initializeRequest();
    await assert.rejects(dc.launchRequest({ project: project.lpr }), /the build of project Demo failed: 1 error\(s\), build terminated/);
    await terminated;
    assert.match(output.text('console'), /main\.lua:1: unexpected symbol near `='/);
    await assert.rejects(dc.configurationDoneRequest(), /ended/);
});

test('the VS Code extension starts the adapter and its initial configuration debugs the project', { timeout: 30000 }, async (t) => {
    const extension = path.join(__dirname, '..', '..', 'editors', 'vscode');
    const manifest = JSON.parse(fs.readFileSync(path.join(extension, 'package.json'), 'utf8'));
    const debuggerEntry = manifest.contributes.debuggers.find((d) => d.type === 'lua50');
    assert.ok(debuggerEntry, 'a lua50 debug type');
    const project = makeProject([['main.lua', 'local a = 1\n_ALERT("ran")\n']]);
    t.after(project.remove);
    // What VS Code makes of ${workspaceFolder} and ${workspaceFolderBasename}.
    const configuration = JSON.parse(JSON.stringify(debuggerEntry.initialConfigurations[0])
        .replaceAll('${workspaceFolderBasename}', path.basename(project.dir))
        .replaceAll('${workspaceFolder}', project.dir));
    assert.equal(configuration.project, project.lpr);
    const dc = await startClient(t, path.join(extension, debuggerEntry.program));
    const output = recordOutput(dc);
    const terminated = dc.waitForEvent('terminated');
    const initialized = dc.waitForEvent('initialized');
    const capabilities = (await dc.initializeRequest()).body;
    assert.deepEqual(capabilities, {
        supportsConditionalBreakpoints: true, supportsConfigurationDoneRequest: true, supportsEvaluateForHovers: true,
        supportsHitConditionalBreakpoints: true, supportsLogPoints: true, supportsSetVariable: true, supportsTerminateRequest: true,
        supportsExceptionInfoRequest: true,
        exceptionBreakpointFilters: [{ filter: 'uncaught', label: 'Uncaught errors', default: true,
                                       description: 'Stop where an error is raised that no pcall catches, before the program ends' }],
    });
    const { type, request, name, ...launchArguments } = configuration;
    assert.deepEqual([type, request, typeof name], ['lua50', 'launch', 'string']);
    await dc.launchRequest(launchArguments);
    await initialized;
    await dc.configurationDoneRequest();
    await terminated;
    assert.equal(output.text('stdout'), 'ran\n');
});

test('noDebug runs the program as corvel-cli run does, past its breakpoints', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', 'local a = 1\n_ALERT("one")\n_ALERT("two")\n']]);
    t.after(project.remove);
    const dc = await startClient(t);
    const output = recordOutput(dc);
    let stops = 0;
    dc.on('stopped', () => { stops += 1; });
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    await launch(dc, project, { 'main.lua': [2] }, { noDebug: true, stopOnEntry: true });
    assert.equal((await exited).body.exitCode, 0);
    await terminated;
    assert.equal(stops, 0);
    assert.equal(output.text('stdout') + 'The program has exited...\n', cli(['run', project.lpr]).stdout);
});

test("the client library's own sequences work: hitBreakpoint, configurationSequence, assertOutput", { timeout: 30000 }, async (t) => {
    const project = makeProject([STDLIB, ['main.lua', CALLS]]);
    t.after(project.remove);
    const dc = await startClient(t);
    await dc.hitBreakpoint({ project: project.lpr }, { path: project.file('main.lua'), line: 3 });
    const output = dc.assertOutput('stdout', 'r\t8\n');
    await Promise.all([dc.assertStoppedLocation('breakpoint', { path: project.file('main.lua'), line: 3 }),
                       dc.continueRequest({ threadId: 1 })]);
    await Promise.all([output, dc.continueRequest({ threadId: 1 })]);

    const second = await startClient(t);
    const ended = second.waitForEvent('terminated');
    await Promise.all([second.configurationSequence(), second.launch({ project: project.lpr, stopOnEntry: true }),
                       second.assertStoppedLocation('entry', { path: project.file('init.lua'), line: 1 })]);
    await second.terminateRequest();
    await ended;
});

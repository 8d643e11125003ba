// corvel-cli dap at an uncaught error: the "Uncaught errors" filter (on by default) stops the run
// where the error was raised, with reason "exception", the message in the event and in
// exceptionInfo, the error's stack and locals as corvel-cli debug reports them; a caught error
// does not stop; going on ends the run as corvel-cli run ends it.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { cli, makeProject, cliDebug, startClient, recordOutput, launch, readStop } = require('./support');

const STDLIB = ['init.lua', 'loadlib("stdlib.dll")\n'];

const NESTED = [
    'local function inner(x)',     // 1
    '  local y = x * 2',           // 2
    '  return y .. nil',           // 3
    'end',                         // 4
    'local function outer(n)',     // 5
    '  return inner(n + 1)',       // 6
    'end',                         // 7
    'print("before")',             // 8
    'outer(4)',                    // 9
    '',
].join('\n');

const COROUTINE = [
    'local g = coroutine.wrap(function(a)',  // 1
    '  local b = a + 1',                     // 2
    '  coroutine.yield(b)',                  // 3
    '  error("in co " .. b)',                // 4
    'end)',                                  // 5
    'g(1)',                                  // 6
    'g()',                                   // 7
    '',
].join('\n');

const CAUGHT = 'print(pcall(function() local t = nil; return t.x end))\n' +
               'print(coroutine.resume(coroutine.create(function() error("e") end)))\n';

// The stop the client sees at the first stopped event, with the event and exceptionInfo.
async function errorStop(dc, project, filters) {
    const stopped = dc.waitForEvent('stopped');
    await launch(dc, project, {}, {}, filters);
    const event = await stopped;
    const info = await dc.customRequest('exceptionInfo', { threadId: 1 });
    return { event: event.body, info: info.body, ...(await readStop(dc)) };
}

test('initialize offers the uncaught errors filter, on by default, and exceptionInfo', { timeout: 30000 }, async (t) => {
    const dc = await startClient(t);
    const response = await dc.initializeRequest();
    assert.equal(response.body.supportsExceptionInfoRequest, true);
    assert.deepEqual(response.body.exceptionBreakpointFilters.map((f) => [f.filter, f.label, f.default]),
                     [['uncaught', 'Uncaught errors', true]]);
});

for (const [name, source, line, locals] of [
    ['in a nested call', NESTED, 3, [['x', '5'], ['y', '10']]],
    ['inside a wrapped coroutine', COROUTINE, 4, [['a', '1'], ['b', '2']]],
]) {
    test(`an uncaught error ${name} stops at its line with its locals, as corvel-cli debug reports it`, { timeout: 30000 }, async (t) => {
        const project = makeProject([STDLIB, ['main.lua', source]]);
        t.after(project.remove);
        const run = cli(['run', project.lpr]);
        assert.equal(run.status, 1);
        const reported = cliDebug(project.lpr, ['go']);
        assert.equal(reported.stops.length, 1, reported.stdout);

        // Once with the default filters (none sent), once with the filter asked for by name.
        for (const filters of [undefined, ['uncaught']]) {
            const dc = await startClient(t);
            const output = recordOutput(dc);
            const stop = await errorStop(dc, project, filters);
            assert.equal(stop.event.reason, 'exception');
            assert.match(stop.event.text, new RegExp(`main\\.lua:${line}: `));
            assert.equal(stop.info.description, stop.event.text);
            assert.equal(stop.info.breakMode, 'unhandled');
            assert.equal(stop.info.details.message, stop.event.text);
            assert.equal(stop.file, project.file('main.lua'));
            assert.equal(stop.line, line);
            assert.deepEqual(stop.locals.slice(0, locals.length).map((l) => [l.name, l.value.replace(/\.0+$/, '')]), locals);
            assert.equal(reported.stops[0].error, stop.event.text);
            assert.equal(reported.stops[0].line, stop.line);
            assert.deepEqual(reported.stops[0].frames.map((f) => f.line), stop.frames.map((f) => f.line));

            // Nothing of the traceback before the user goes on; then the run ends as run ends it.
            assert.equal(output.text('stderr'), '');
            const exited = dc.waitForEvent('exited');
            const terminated = dc.waitForEvent('terminated');
            await dc.continueRequest({ threadId: 1 });
            assert.equal((await exited).body.exitCode, 1);
            await terminated;
            assert.equal(output.text('stdout') + output.text('stderr') + 'The program has exited...\n', run.stdout);
        }
    });
}

test('a caught error does not stop, nor an uncaught one with the filter off', { timeout: 30000 }, async (t) => {
    for (const [source, filters, status] of [[CAUGHT, undefined, 0], [NESTED, [], 1]]) {
        const project = makeProject([STDLIB, ['main.lua', source]]);
        t.after(project.remove);
        const dc = await startClient(t);
        let stops = 0;
        dc.on('stopped', () => { stops += 1; });
        const exited = dc.waitForEvent('exited');
        const answers = await launch(dc, project, {}, {}, filters);
        if (filters)
            assert.deepEqual(answers.filters, []);
        assert.equal((await exited).body.exitCode, status);
        assert.equal(stops, 0);
    }
});

test('exceptionInfo away from an error, and an unknown filter, are answered as such', { timeout: 30000 }, async (t) => {
    const project = makeProject([STDLIB, ['main.lua', 'local a = 1\nlocal b = 2\n']]);
    t.after(project.remove);
    const dc = await startClient(t);
    const stopped = dc.waitForEvent('stopped');
    const answers = await launch(dc, project, { 'main.lua': [2] }, {}, ['uncaught', 'everything']);
    assert.deepEqual(answers.filters.map((b) => b.verified), [true, false]);
    // Filters given as options count alike.
    const options = await dc.setExceptionBreakpointsRequest({ filters: [], filterOptions: [{ filterId: 'uncaught' }] });
    assert.deepEqual(options.body.breakpoints.map((b) => b.verified), [true]);
    assert.equal((await stopped).body.reason, 'breakpoint');
    await assert.rejects(dc.customRequest('exceptionInfo', { threadId: 1 }), /not paused at an error/);
    const terminated = dc.waitForEvent('terminated');
    await dc.continueRequest({ threadId: 1 });
    await terminated;
});

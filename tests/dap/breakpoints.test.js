// corvel-cli dap honours condition, hitCondition and logMessage of source breakpoints: a
// condition stops only on its pass, a hit count on the Nth, a log point prints among the
// program's output and does not stop; a hit condition it cannot read is answered unverified.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { cli, makeProject, startClient, recordOutput, stopAfter } = require('./support');

const LOOP = [
    'for i = 1, 6 do',            // 1
    "  _ALERT('pass ' .. i)",     // 2
    '  local sq = i * i',         // 3
    'end',                        // 4
].join('\n') + '\n';

async function evaluate(dc, expression) {
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    return (await dc.evaluateRequest({ expression, frameId: frames[0].id, context: 'watch' })).body.result;
}

test('conditions, hit counts and log points decide where the run stops and what it prints', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', LOOP]]);
    t.after(project.remove);
    const dc = await startClient(t);
    const output = recordOutput(dc);
    const capabilities = (await dc.initializeRequest()).body;
    assert.equal(capabilities.supportsConditionalBreakpoints, true);
    assert.equal(capabilities.supportsHitConditionalBreakpoints, true);
    assert.equal(capabilities.supportsLogPoints, true);
    const initialized = dc.waitForEvent('initialized');
    await dc.launchRequest({ project: project.lpr });
    await initialized;
    const answers = (await dc.setBreakpointsRequest({
        source: { path: project.file('main.lua') },
        breakpoints: [
            { line: 2, condition: 'i > 2', hitCondition: '2' },
            { line: 3, logMessage: 'sq of {i} is {i * i}', hitCondition: '%2' },
            { line: 4, hitCondition: 'sometimes' },
        ],
    })).body.breakpoints;
    assert.deepEqual(answers.map((b) => b.verified), [true, true, false]);
    assert.match(cli(['info', project.lpr]).stdout, /breakpoint 2: if i > 2; hits 2\n  breakpoint 3: hits %2; log sq of \{i\} is \{i \* i\}\n/);

    const exited = dc.waitForEvent('exited');
    // The condition holds from i = 3; the hit count takes its second such pass.
    const stop = await stopAfter(dc, () => dc.configurationDoneRequest(), 'breakpoint');
    assert.equal(stop.line, 2);
    assert.equal(await evaluate(dc, 'i'), 'number : 4.000000');
    await dc.continueRequest({ threadId: 1 });
    assert.equal((await exited).body.exitCode, 0);
    assert.equal(output.text('stdout'), 'pass 1\npass 2\nsq of 2 is 4\npass 3\npass 4\nsq of 4 is 16\npass 5\npass 6\nsq of 6 is 36\n');
});

test('a condition that does not compile stops and says why once', { timeout: 30000 }, async (t) => {
    const project = makeProject([['main.lua', LOOP]]);
    t.after(project.remove);
    const dc = await startClient(t);
    const output = recordOutput(dc);
    await dc.initializeRequest();
    const initialized = dc.waitForEvent('initialized');
    await dc.launchRequest({ project: project.lpr });
    await initialized;
    await dc.setBreakpointsRequest({ source: { path: project.file('main.lua') }, breakpoints: [{ line: 3, condition: 'i ==' }] });
    const first = await stopAfter(dc, () => dc.configurationDoneRequest(), 'breakpoint');
    assert.equal(first.line, 3);
    const second = await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }), 'breakpoint');
    assert.equal(second.line, 3);
    const all = output.events.map((e) => e.output).join('');
    const report = `The condition of the breakpoint at ${project.file('main.lua')}:3 failed: condition:1: unexpected symbol near \`<eof>'\n`;
    assert.equal(all.split(report).length - 1, 1, all);
    await dc.terminateRequest();
});

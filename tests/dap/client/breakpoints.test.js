// Breakpoints as VS Code sends them: on lines without code or sharing an address, set while the
// target runs, with conditions, hit counts and log messages, on functions and on data.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const test = require('node:test');
const support = require('./support');

const PROGRAM = path.join(process.env.KORVAN_FIXTURES, 'dap', 'breakpoints.c');
const line = (marker) => support.markedLine(marker, PROGRAM);

test('breakpoints of every kind on the simulator', async (t) => {
    const world = await support.openWorld(t);
    const project = path.join(world.dir, 'breakpoints');
    const workspace = support.prepareWorkspace(project, 'breakpoints', PROGRAM);
    const source = path.join(project, 'breakpoints.c');
    const dc = await world.client();
    const ticks = async () => (await dc.evaluateRequest({ expression: 'ticks' })).body.result;

    let placed;
    const stopped = dc.waitForEvent('stopped', 180000);
    await dc.startSession({ workspace, build: true }, async () => {
        // A line without code, and one whose code starts at the next line's address.
        placed = await dc.setLines(source, [line('/* no code here */'), line('int n = 0;')]);
    });
    await t.test('each is answered with the line it is on', () => {
        assert.equal(placed[0].verified, true);
        // `while (1)` shares its code with the loop's first line, which the line table keeps.
        assert.equal(placed[0].line, line('/* loop line */'));
        // `int n = 0;` and `ticks = 0;` start at one address, which the line table gives to the
        // later line: that is where the breakpoint is, and nothing was moved.
        assert.equal(placed[1].verified, true);
        assert.equal(placed[1].line, line('ticks = 0;'));
        assert.equal(placed[1].message, undefined);
    });
    await t.test('the stop names the breakpoint at its address', async () => {
        const first = (await stopped).body;
        assert.equal(first.reason, 'breakpoint');
        assert.deepEqual(first.hitBreakpointIds, [placed[1].id]);
        const second = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
        assert.equal(second.reason, 'breakpoint');
        assert.deepEqual(second.hitBreakpointIds, [placed[0].id]);
    });
    await t.test('a condition: the target goes on until it holds', async () => {
        const [conditional] = await dc.setLines(source, [line('/* loop line */')],
                                                { [line('/* loop line */')]: { condition: 'ticks >= 5' } });
        const hit = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
        assert.deepEqual(hit.hitBreakpointIds, [conditional.id]);
        assert.equal(await ticks(), '5 (0x5)');
    });
    await t.test('a hit count: the third hit stops', async () => {
        await dc.setLines(source, [line('/* bump body */')],
                          { [line('/* bump body */')]: { hitCondition: '3' } });
        await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
        assert.equal(await dc.topLine(), line('/* bump body */'));
        assert.equal(await ticks(), '7 (0x7)');
    });
    await t.test('a log point prints and a function breakpoint stops', async () => {
        await dc.setLines(source, [line('/* bump body */')],
                          { [line('/* bump body */')]: { logMessage: 'ticks is {ticks}' } });
        const [fn, missing] = (await dc.setFunctionBreakpointsRequest({
            breakpoints: [{ name: 'twice' }, { name: 'no_such_function' }] })).body.breakpoints;
        assert.equal(fn.verified, true);
        assert.equal(missing.verified, false);
        let hit = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
        assert.equal(hit.reason, 'function breakpoint');
        assert.deepEqual(hit.hitBreakpointIds, [fn.id]);
        assert.equal((await dc.frames())[0].name, 'twice');
        hit = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
        assert.equal(hit.reason, 'function breakpoint');
        assert.match(dc.output, /ticks is 8 \(0x8\)\n/);
    });
    await t.test('a data breakpoint on external RAM; none on internal RAM here', async () => {
        await dc.setLines(source, []);
        await dc.setFunctionBreakpointsRequest({ breakpoints: [] });
        const refused = (await dc.dataBreakpointInfoRequest({ name: 'ticks' })).body;
        assert.equal(refused.dataId, null);
        assert.match(refused.description, /DO80Z520/);
        const info = (await dc.dataBreakpointInfoRequest({ name: 'watched' })).body;
        assert.match(info.dataId, /^xdata:0x/);
        assert.deepEqual(info.accessTypes, ['readWrite']);
        const [data] = (await dc.setDataBreakpointsRequest({
            breakpoints: [{ dataId: info.dataId, accessType: 'readWrite' }] })).body.breakpoints;
        assert.equal(data.verified, true);
        const hit = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
        assert.equal(hit.reason, 'data breakpoint');
        assert.deepEqual(hit.hitBreakpointIds, [data.id]);
        const at = await dc.topLine();
        assert.ok(at === line('/* watched line */') || at === line('/* twice call */'), `${at}`);
        await dc.setDataBreakpointsRequest({ breakpoints: [] });
    });
    await t.test('set while the target runs: stopped, set and continued', async () => {
        await dc.continueRequest({ threadId: 1 });
        const hit = dc.waitForEvent('stopped');
        const [running] = await dc.setLines(source, [line('/* bump body */')]);
        assert.equal(running.verified, true);
        const body = (await hit).body;
        assert.equal(body.reason, 'breakpoint');
        assert.deepEqual(body.hitBreakpointIds, [running.id]);
        assert.match(dc.output, /changed while the target ran/);
    });
    assert.equal(await dc.disconnectAndWait(), 0);
    support.checkTranscript(dc.transcript);
});

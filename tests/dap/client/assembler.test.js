// Assembler sources in a debugging session: a breakpoint in a .asm file of the workspace stops
// there, and a step into an assembler routine shows its .asm source.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const support = require('./support');

const PROGRAM = path.join(process.env.KORVAN_FIXTURES, 'dap', 'assembler_call.c');
const UTIL = path.join(process.env.KORVAN_SAMPLES, 'mixed', 'util.asm');

test('breakpoints and steps in an assembler source', async (t) => {
    const world = await support.openWorld(t);
    const project = path.join(world.dir, 'asmcall');
    // The C program and util.asm in one workspace, the assembler source listed first as the
    // mixed sample lists it.
    const workspace = support.prepareWorkspace(project, 'asmcall', PROGRAM, (text) =>
        text.replace('count=1\r\n1=asmcall.c', 'count=2\r\n1=util.asm\r\n2=asmcall.c')
            .replace('count=1\n1=asmcall.c', 'count=2\n1=util.asm\n2=asmcall.c'));
    assert.match(fs.readFileSync(workspace, 'latin1'), /2=asmcall\.c/);
    fs.copyFileSync(UTIL, path.join(project, 'util.asm'));
    const asm = path.join(project, 'util.asm');
    const source = path.join(project, 'asmcall.c');
    const swap = support.markedLine('\tswap\ta', asm);
    const entry = support.markedLine('_nibble_swap:', asm);
    const dc = await world.client();

    let placed;
    const stopped = dc.waitForEvent('stopped', 180000);
    await dc.startSession({ workspace, build: true }, async () => {
        placed = await dc.setLines(asm, [swap]);
    });
    await t.test('a breakpoint on an assembler line stops on it', async () => {
        assert.equal(placed[0].verified, true, placed[0].message);
        assert.equal(placed[0].line, swap);
        const first = (await stopped).body;
        assert.equal(first.reason, 'breakpoint');
        assert.deepEqual(first.hitBreakpointIds, [placed[0].id]);
        const [top] = await dc.frames();
        assert.equal(top.source.path, asm);
        assert.equal(top.line, swap);
    });
    await t.test('stepIn from the C call shows the routine in util.asm', async () => {
        await dc.setLines(asm, []);
        const [call] = await dc.setLines(source, [support.markedLine('/* call line */', PROGRAM)]);
        const hit = await dc.stopAfter(() => dc.continueRequest({ threadId: 1 }));
        assert.deepEqual(hit.hitBreakpointIds, [call.id]);
        await dc.setLines(source, []);
        const step = await dc.stopAfter(() => dc.stepInRequest({ threadId: 1 }));
        assert.equal(step.reason, 'step');
        const [top] = await dc.frames();
        assert.equal(top.source.path, asm);
        // The routine's first instruction, on the line after its label.
        assert.ok(top.line > entry && top.line <= swap, `stopped on line ${top.line}`);
    });
    assert.equal(await dc.disconnectAndWait(), 0);
    support.checkTranscript(dc.transcript);
});

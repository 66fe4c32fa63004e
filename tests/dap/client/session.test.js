// A session as VS Code holds it: launch with a build, a breakpoint, the views of a stop (frames,
// scopes, variables, evaluate, memory, disassembly), the steps and pause; every capability the
// adapter declares is used here or in the other client tests.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const test = require('node:test');
const support = require('./support');

const line = support.markedLine;

test('launch, stop, inspect, step and pause', async (t) => {
    const world = await support.openWorld(t);
    const workspace = support.prepareWorkspace(path.join(world.dir, 'session'), 'session');
    const source = path.join(world.dir, 'session', 'session.c');
    const dc = await world.client();

    let set;
    const stopped = dc.waitForEvent('stopped', 180000);
    const capabilities = await dc.startSession({ workspace, build: true }, async () => {
        set = await dc.setLines(source, [line('/* call line */')]);
    });
    await t.test('declares what it does, and only that', () => {
        const declared = Object.keys(capabilities).filter((k) => capabilities[k] === true).sort();
        assert.deepEqual(declared, [
            'supportTerminateDebuggee',
            'supportsConditionalBreakpoints',
            'supportsConfigurationDoneRequest',
            'supportsDataBreakpoints',
            'supportsDisassembleRequest',
            'supportsEvaluateForHovers',
            'supportsFunctionBreakpoints',
            'supportsHitConditionalBreakpoints',
            'supportsInstructionBreakpoints',
            'supportsLogPoints',
            'supportsReadMemoryRequest',
            'supportsSetVariable',
            'supportsSteppingGranularity',
            'supportsTerminateRequest',
            'supportsWriteMemoryRequest',
        ]);
    });
    const first = (await stopped).body;
    await t.test('the breakpoint is hit by its id', async () => {
        assert.equal(first.reason, 'breakpoint');
        assert.deepEqual(first.hitBreakpointIds, [set[0].id]);
        const frames = await dc.frames();
        assert.equal(frames[0].line, line('/* call line */'));
        assert.equal(frames[0].name, 'main');
        assert.equal(frames[0].source.path, source);
    });
    await t.test('variables, a pointer to a struct, an array and evaluate', async () => {
        const globals = await dc.variables(await dc.scope('Globals'));
        const pointed = await dc.variables(globals.cursor.variablesReference);
        assert.equal(pointed.tag.value, '7 (0x7)');
        const table = await dc.variables(globals.table.variablesReference);
        assert.equal(table['[7]'].value, '21 (0x15)');
        const evaluated = await dc.evaluateRequest({ expression: 'spot.tag', context: 'hover' });
        assert.equal(evaluated.body.result, '7 (0x7)');
        assert.match(await dc.refused(dc.evaluateRequest({ expression: 'no_such_name' })),
                     /no_such_name/);
    });
    await t.test('memory written and read back, more than one read frame at a time', async () => {
        const written = await dc.customRequest('writeMemory', { memoryReference: 'xdata:0x0100',
                                                      data: Buffer.from('c0ffee', 'hex')
                                                                .toString('base64') });
        assert.equal(written.body.bytesWritten, 3);
        const read = await dc.customRequest('readMemory', { memoryReference: 'xdata', offset: 0x0FF,
                                                  count: 5 });
        assert.equal(read.body.address, '0x00FF');
        assert.equal(Buffer.from(read.body.data, 'base64').toString('hex'), '00c0ffee00');
        const code = await dc.customRequest('readMemory', { memoryReference: 'code', count: 3 });
        assert.equal(Buffer.from(code.body.data, 'base64').length, 3);
    });
    await t.test('disassembly around the program counter', async () => {
        const pc = (await dc.frames())[0].instructionPointerReference;
        const instructions = (await dc.disassembleRequest({
            memoryReference: pc, instructionOffset: -2, instructionCount: 5 })).body.instructions;
        assert.equal(instructions.length, 5);
        assert.equal(instructions[2].address, pc);
        assert.equal(instructions[2].line, line('/* call line */'));
    });
    await t.test('stepIn, stepOut and next', async () => {
        await dc.stopAfter(() => dc.stepInRequest({ threadId: 1 }));
        assert.equal((await dc.frames())[0].name, 'scale');
        const out = await dc.stopAfter(() => dc.stepOutRequest({ threadId: 1 }));
        assert.equal(out.reason, 'step');
        assert.equal(await dc.topLine(), line('/* call line */'));
        await dc.stopAfter(() => dc.nextRequest({ threadId: 1 }));
        assert.equal(await dc.topLine(), line('/* after call */'));
        const pc = (await dc.frames())[0].instructionPointerReference;
        await dc.stopAfter(() => dc.nextRequest({ threadId: 1, granularity: 'instruction' }));
        assert.notEqual((await dc.frames())[0].instructionPointerReference, pc);
    });
    await t.test('pause while running freely', async () => {
        await dc.setLines(source, []);
        await dc.continueRequest({ threadId: 1 });
        assert.match(await dc.refused(dc.variablesRequest({ variablesReference: 2 })),
                     /running/);
        const paused = await dc.stopAfter(() => dc.pauseRequest({ threadId: 1 }));
        assert.equal(paused.reason, 'pause');
    });
    await t.test('terminate ends the program', async () => {
        const exited = dc.waitForEvent('exited');
        const terminated = dc.waitForEvent('terminated');
        await dc.terminateRequest();
        await exited;
        await terminated;
    });
    assert.equal(await dc.disconnectAndWait(), 0);
    support.checkTranscript(dc.transcript);
});

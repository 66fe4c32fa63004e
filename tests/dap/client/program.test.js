// A HEX file launched with its .cdb, as sdcc leaves them: its generated assembler beside it, and
// debug information whose source names try to reach out of the session's temporary directory.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const support = require('./support');

const line = support.markedLine;

async function launchProgram(dc, hex, source) {
    let set;
    const stopped = dc.waitForEvent('stopped', 60000);
    await dc.startSession({ program: hex, device: '-G DO80Z520' }, async () => {
        set = await dc.setLines(source, [line('/* call line */')]);
    });
    return { set, stopped: (await stopped).body };
}

test('the sources beside a program built by sdcc', async (t) => {
    const world = await support.openWorld(t);
    const dir = path.join(world.dir, 'program');
    fs.mkdirSync(dir);
    const hex = support.compileSessionProgram(dir);
    assert.ok(fs.existsSync(path.join(dir, 'session.asm')), 'sdcc left its assembler beside');
    const source = path.join(dir, 'session.c');
    const dc = await world.client();

    const { set, stopped } = await launchProgram(dc, hex, source);
    assert.equal(set[0].verified, true, set[0].message);
    assert.equal(set[0].line, line('/* call line */'));
    assert.equal(stopped.reason, 'breakpoint');
    assert.deepEqual(stopped.hitBreakpointIds, [set[0].id]);
    const frame = (await dc.frames())[0];
    assert.equal(frame.line, line('/* call line */'));
    assert.equal(frame.source.path, source);
    assert.equal(await dc.disconnectAndWait(), 0);
    support.checkTranscript(dc.transcript);
});

test('source names of the debug information stay inside the temporary directory', async (t) => {
    const world = await support.openWorld(t);
    const dir = path.join(world.dir, 'hostile');
    fs.mkdirSync(dir);
    const hex = support.compileSessionProgram(dir);
    // Files the names point at exist, so that only the names decide.
    fs.writeFileSync(path.join(world.dir, 'escaped.c'), 'int escaped;\n');
    fs.writeFileSync(path.join(world.dir, 'up.asm'), '; up\n');
    const cdb = path.join(dir, 'session.cdb');
    fs.appendFileSync(cdb, 'L:C$../escaped.c$3$0_0$1:0\nL:A$../up$4$0_0$1:0\n' +
                           'L:C$..\\escaped.c$5$0_0$1:0\n');
    // The session's temporary directory goes below this one: whatever escapes lands here.
    const tmp = path.join(world.dir, 'tmp');
    const inner = path.join(tmp, 'inner');
    fs.mkdirSync(inner, { recursive: true });
    const dc = await world.client({ TMPDIR: inner });

    const { set, stopped } = await launchProgram(dc, hex, path.join(dir, 'session.c'));
    assert.equal(set[0].verified, true, set[0].message);
    assert.equal(stopped.reason, 'breakpoint');
    assert.deepEqual(fs.readdirSync(tmp), ['inner']);
    assert.match(dc.output, /"\.\.\/escaped\.c", which is no plain file name: it is not used/);
    assert.equal(await dc.disconnectAndWait(), 0);
    assert.deepEqual(fs.readdirSync(tmp), ['inner']);
    assert.deepEqual(fs.readdirSync(inner), []);
    support.checkTranscript(dc.transcript);
});

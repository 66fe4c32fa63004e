// Launches that do not end in a debugging stop: a run without debugging, and a disconnect while
// the launch's build still runs.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const support = require('./support');

const line = support.markedLine;

test('noDebug runs the program without stopping', async (t) => {
    const world = await support.openWorld(t);
    const workspace = support.prepareWorkspace(path.join(world.dir, 'session'), 'session');
    const source = path.join(world.dir, 'session', 'session.c');
    const dc = await world.client();
    let stops = 0;
    dc.on('stopped', () => { stops += 1; });
    let set;
    await dc.startSession({ workspace, build: true, noDebug: true, stopOnEntry: true }, async () => {
        set = await dc.setLines(source, [line('/* call line */')]);
    });
    assert.equal(set[0].verified, false);
    // The loop passes the call line many times a second; a second without a stop is plenty.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal(stops, 0);
    assert.equal(await dc.disconnectAndWait(), 0);
    support.checkTranscript(dc.transcript);
});

test('a disconnect during the build cancels it', async (t) => {
    const world = await support.openWorld(t);
    const pidFile = path.join(world.dir, 'compiler.pid');
    const compiler = path.join(world.dir, 'slowcc');
    fs.writeFileSync(compiler, `#!/bin/sh\necho $$ > "${pidFile}"\nexec sleep 600\n`,
                     { mode: 0o755 });
    const workspace = support.prepareWorkspace(
        path.join(world.dir, 'slow'), 'slow', support.SESSION_SOURCE,
        (text) => text.replace(/CompilerPath=.*\r?\n/, `CompilerPath=${compiler}\r\n`));
    const dc = await world.client();
    await dc.initializeRequest({ adapterID: 'korvan-8051' });
    const launch = dc.launchRequest({ workspace, build: true }).catch((e) => e);
    for (let i = 0; i < 600 && !fs.existsSync(pidFile); i += 1) {
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.ok(fs.existsSync(pidFile), 'the compiler never started');
    const pid = Number(fs.readFileSync(pidFile, 'utf8'));
    assert.equal(await dc.disconnectAndWait(), 0);
    assert.match(dc.output, /The build was cancelled/);
    assert.throws(() => process.kill(pid, 0), 'the compiler still runs');
    await launch;
    support.checkTranscript(dc.transcript);
});

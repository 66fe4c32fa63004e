// What the client tests share: the adapter driven through the protocol's own client library, the
// simulated emulator on a pseudo-terminal, the session program's workspace, and the check of
// every message the adapter sent against the protocol's type definitions.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const env = (name) => {
    const value = process.env[name];
    if (!value) {
        throw new Error(`${name} is not set: run these tests through ctest`);
    }
    return value;
};

const BIN_DIR = env('KORVAN_BIN_DIR');
const FIXTURES = env('KORVAN_FIXTURES');
const SAMPLES = env('KORVAN_SAMPLES');
const MODULES = env('KORVAN_DAP_CLIENT_MODULES');

let DebugClient;
try {
    ({ DebugClient } = require(path.join(MODULES, '@vscode/debugadapter-testsupport')));
} catch (error) {
    throw new Error(`the client library is not installed in ${MODULES}: run scripts/setup.sh ` +
                    `(${error.message})`);
}

const SESSION_SOURCE = path.join(FIXTURES, 'debug', 'session.c');

// The 1-based line of the file that carries the marker comment.
function markedLine(marker, file = SESSION_SOURCE) {
    const index = fs.readFileSync(file, 'latin1').split('\n').findIndex((l) => l.includes(marker));
    assert.ok(index >= 0, `no line marked ${marker} in ${file}`);
    return index + 1;
}

function temporaryDirectory() {
    return fs.mkdtempSync(path.join(os.tmpdir(), 'korvan-dap-client-'));
}

// rariro-sim on a link inside `dir`; resolves once it has printed its first line.
function startSimulator(dir, args = ['--device', 'DO80Z520']) {
    const link = path.join(dir, 'rariro');
    const sim = childProcess.spawn(path.join(BIN_DIR, 'rariro-sim'), ['--link', link, ...args],
                                   { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`rariro-sim did not start: ${output}`)),
                                 20000);
        const onData = (data) => {
            output += data;
            if (output.includes('\n')) {
                clearTimeout(timer);
                resolve({ link, stop: () => sim.kill('SIGKILL'), output: () => output });
            }
        };
        sim.stdout.on('data', onData);
        sim.stderr.on('data', onData);
        sim.on('error', reject);
    });
}

// option.ini of `systemDir` pointing at the simulator, with the hardware configuration set.
function writeOptions(systemDir, link) {
    fs.mkdirSync(systemDir, { recursive: true });
    fs.writeFileSync(path.join(systemDir, 'option.ini'),
                     `[Option]\r\nCOM=${link}\r\nBAUDRATE=57600\r\nCLOCKFINAL=0100E1C5C7\r\n` +
                     'EMULROM=0\r\nEMULRAM=0\r\nEMULCLOCK=0\r\nEMULRESET=0\r\n');
}

// <projectDir>/<name>.c copied from `source` and <name>.tvp made from the demo's workspace;
// `edit` may change the workspace's text. The workspace's path.
function prepareWorkspace(projectDir, name, source = SESSION_SOURCE, edit = (text) => text) {
    fs.mkdirSync(projectDir, { recursive: true });
    fs.copyFileSync(source, path.join(projectDir, `${name}.c`));
    const demo = fs.readFileSync(path.join(SAMPLES, 'demo', 'demo.tvp'), 'latin1')
                     .replace('1=main.c', `1=${name}.c`)
                     .replace('1=demo.exe', `1=${name}.exe`);
    const workspace = path.join(projectDir, `${name}.tvp`);
    fs.writeFileSync(workspace, edit(demo), 'latin1');
    return workspace;
}

// The session program compiled by sdcc in `dir` (its .hex and .cdb, and everything else sdcc
// leaves there, such as the generated assembler).
function compileSessionProgram(dir) {
    fs.copyFileSync(SESSION_SOURCE, path.join(dir, 'session.c'));
    childProcess.execFileSync('sdcc', ['--debug', '-mmcs51', 'session.c', '-o', 'session.hex'],
                              { cwd: dir, stdio: 'pipe' });
    return path.join(dir, 'session.hex');
}

// The adapter as a client starts it; every message it sends is kept for the type check.
class RecordingClient extends DebugClient {
    constructor(systemDir, extraEnv = {}) {
        super(path.join(BIN_DIR, 'brisolt'), '--dap', 'korvan-8051',
              { env: { ...process.env, KORVAN_SYSTEM_DIR: systemDir, ...extraEnv } },
              Boolean(process.env.KORVAN_DAP_CLIENT_STDERR));
        this.defaultTimeout = 60000;
        this.transcript = [];
        this.output = '';
        this.on('output', (event) => { this.output += event.body.output; });
    }

    dispatch(body) {
        this.transcript.push(JSON.parse(body));
        super.dispatch(body);
    }

    // The failure message of a request that must fail.
    async refused(promise) {
        try {
            await promise;
        } catch (error) {
            return error.message;
        }
        assert.fail('the request succeeded');
    }

    // Runs `action` and resolves with the stopped event's body that follows it.
    async stopAfter(action, timeout = 60000) {
        const stopped = this.waitForEvent('stopped', timeout);
        await action();
        return (await stopped).body;
    }

    async frames() {
        return (await this.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    }

    async topLine() {
        return (await this.frames())[0].line;
    }

    async scope(name) {
        const scopes = (await this.scopesRequest({ frameId: 1 })).body.scopes;
        const found = scopes.find((s) => s.name === name);
        assert.ok(found, `no scope ${name}`);
        return found.variablesReference;
    }

    // The variables of a reference, by name.
    async variables(reference) {
        const list = (await this.variablesRequest({ variablesReference: reference })).body.variables;
        return Object.fromEntries(list.map((v) => [v.name, v]));
    }

    async setLines(file, lines, extra = {}) {
        const response = await this.setBreakpointsRequest({
            source: { path: file },
            breakpoints: lines.map((line) => ({ line, ...(extra[line] || {}) })),
        });
        return response.body.breakpoints;
    }

    // initialize, launch, the breakpoints, configurationDone; the initialize response's body.
    async startSession(launch, breakpoints = async () => {}) {
        const capabilities = (await this.initializeRequest({ adapterID: 'korvan-8051' })).body;
        const initialized = this.waitForEvent('initialized', 180000);
        await this.launchRequest(launch);
        await initialized;
        await breakpoints();
        await this.configurationDoneRequest();
        return capabilities;
    }

    // Waits for the adapter to end after a disconnect; its exit code.
    async disconnectAndWait(args = {}) {
        const process = this._adapterProcess;
        const exited = new Promise((resolve) => process.once('exit', (code, signal) => resolve(code ?? signal)));
        await this.disconnectRequest(args);
        let timer;
        const code = await Promise.race([exited, new Promise((resolve) => {
            timer = setTimeout(() => resolve('still running'), 30000);
        })]);
        clearTimeout(timer);
        this._adapterProcess = null;
        return code;
    }
}

function typeName(message) {
    const capital = (s) => s.charAt(0).toUpperCase() + s.slice(1);
    if (message.type === 'response') {
        return message.success ? `${capital(message.command)}Response` : 'ErrorResponse';
    }
    if (message.type === 'event') {
        return `${capital(message.event)}Event`;
    }
    return 'ProtocolMessage';
}

// Every message the adapter sent, as a constant of its protocol type in one TypeScript file,
// checked by the type checker in strict mode: a missing field, a field of the wrong type or one
// the protocol does not know fails with the message it is in. The adapter's sequence numbers
// count up by one from 1.
function checkTranscript(transcript) {
    const dir = temporaryDirectory();
    const protocol = path.join(MODULES, '@vscode/debugprotocol/lib/debugProtocol');
    const lines = [`import { DebugProtocol as P } from ${JSON.stringify(protocol)};`];
    transcript.forEach((message, index) => {
        lines.push(`export const m${index}: P.${typeName(message)} = ${JSON.stringify(message)};`);
    });
    const file = path.join(dir, 'transcript.ts');
    fs.writeFileSync(file, lines.join('\n') + '\n');
    const tsc = path.join(MODULES, 'typescript/bin/tsc');
    const result = childProcess.spawnSync(process.execPath,
                                          [tsc, '--noEmit', '--strict', '--target', 'es2020',
                                           '--module', 'commonjs', file],
                                          { encoding: 'utf8' });
    const faults = [];
    for (const line of (result.stdout + result.stderr).split('\n')) {
        const match = /transcript\.ts\((\d+),\d+\): (.*)/.exec(line);
        if (match) {
            const message = transcript[Number(match[1]) - 2];
            faults.push(`${match[2]}\n    in ${JSON.stringify(message).slice(0, 400)}`);
        } else if (line.trim() && result.status !== 0) {
            faults.push(line);
        }
    }
    transcript.forEach((message, index) => {
        if (message.seq !== index + 1) {
            faults.push(`message ${index} has seq ${message.seq}`);
        }
    });
    fs.rmSync(dir, { recursive: true, force: true });
    assert.deepEqual(faults, [], `${faults.length} messages do not match the protocol's types`);
}

// A test's world: a temporary directory with the simulator, the system directory and the
// client, torn down at its end (the transcript checked first).
async function openWorld(t, simulatorArgs) {
    const dir = temporaryDirectory();
    const sim = await startSimulator(dir, simulatorArgs);
    const systemDir = path.join(dir, 'system');
    writeOptions(systemDir, sim.link);
    const world = { dir, sim, systemDir, clients: [] };
    world.client = async (extraEnv) => {
        const client = new RecordingClient(systemDir, extraEnv);
        await client.start();
        world.clients.push(client);
        return client;
    };
    t.after(async () => {
        for (const client of world.clients) {
            if (client._adapterProcess) {
                client._adapterProcess.kill('SIGKILL');
            }
        }
        sim.stop();
        fs.rmSync(dir, { recursive: true, force: true });
    });
    return world;
}

module.exports = {
    checkTranscript,
    compileSessionProgram,
    markedLine,
    openWorld,
    prepareWorkspace,
    SESSION_SOURCE,
    temporaryDirectory,
};

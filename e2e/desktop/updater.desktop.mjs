// Self-update through the real shell: a build whose compiled-in endpoint is a loopback server
// of this test and whose public key is made here with Debian's minisign. A tampered package is
// refused and nothing runs; a well-signed one replaces the executable, which is started again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const work = mkdtempSync(join(tmpdir(), 'tolvane-update-'));
const installDir = join(work, 'installed');

// The keys and the signature, from the real minisign.
execFileSync('minisign', ['-G', '-W', '-f', '-p', join(work, 'release.pub'), '-s', join(work, 'release.key')], {
  stdio: 'ignore',
});
const publicKey = Buffer.from(readFileSync(join(work, 'release.pub'))).toString('base64');
// The new "version": a program that says it was started, with which arguments.
const newVersion = '#!/bin/sh\nprintf "%s\\n" "started again" "$@" > "$HOME/restarted"\n';
writeFileSync(join(work, 'package'), newVersion);
execFileSync('minisign', ['-S', '-s', join(work, 'release.key'), '-m', join(work, 'package'), '-t', 'tolvane 1.1.0'], {
  stdio: 'ignore',
});
const signature = Buffer.from(readFileSync(join(work, 'package.minisig'))).toString('base64');

let served = newVersion;
const requests = [];
const server = createServer((req, res) => {
  requests.push(req.url);
  if (req.url === '/Update/Data.json') {
    const url = `http://127.0.0.1:${server.address().port}/packages/tolvane-1.1.0`;
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ version: '1.1.0', notes: 'Signed builds', pub_date: '2026-12-01T10:00:00Z',
      platforms: { 'linux-x86_64': { url, signature } } }));
  } else if (req.url === '/packages/tolvane-1.1.0') {
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': Buffer.byteLength(served) });
    res.end(served);
  } else {
    res.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));

// A build of its own: the endpoint and the key are compiled in.
const buildDir = join(repo, 'build/desktop-updater');
execFileSync('cmake', ['-S', join(repo, 'shell'), '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', '-DTOLVANE_WEBDRIVER=ON',
  '-DTOLVANE_BUILD_TESTS=OFF', `-DTOLVANE_UPDATER_ENDPOINT=http://127.0.0.1:${server.address().port}/Update/Data.json`,
  `-DTOLVANE_UPDATER_PUBKEY=${publicKey}`], { stdio: 'ignore' });
execFileSync('cmake', ['--build', buildDir, '--target', 'tolvane', '-j', '2'], { stdio: 'ignore' });
execFileSync('mkdir', ['-p', installDir]);
copyFileSync(join(buildDir, 'tolvane'), join(installDir, 'tolvane'));
execFileSync('chmod', ['755', join(installDir, 'tolvane')]);
const original = readFileSync(join(installDir, 'tolvane'));

process.env.TOLVANE_BUILD_DIR = installDir;
const { makeHome, startShell, waitFor } = await import('./lib/shell-session.mjs');

// Checks, then downloads with a progress channel; gives the messages and the outcome.
const updateScript = `
  const messages = [];
  const update = await shellBridge.invokeShell('updater|check', {});
  window.__update = { update, messages };
  const channel = shellBridge.registerCallback((m) => messages.push(m));
  try {
    await shellBridge.invokeShell('updater|download_and_install', { rid: update.rid, onEvent: channel });
    window.__update.outcome = 'installed';
  } catch (e) { window.__update.outcome = String(e && e.message ? e.message : e); }
  return window.__update;`;

describe('the updater', () => {
  const home = makeHome();
  let shell;
  before(async () => {
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
    server.close();
  });

  it('refuses a tampered package after reporting its download, and runs nothing', async () => {
    served = newVersion.replace('started again', 'started AGAIN');
    const r = await shell.executeAsync(updateScript);
    assert.equal(r.update.available, true);
    assert.equal(r.update.currentVersion, '1.0.0');
    assert.equal(r.update.version, '1.1.0');
    assert.equal(r.update.date, '2026-12-01T10:00:00Z');
    assert.equal(r.update.body, 'Signed builds');
    assert.equal(r.outcome, 'the update was refused: the signature does not match the package');

    assert.deepEqual(r.messages[0], { event: 'Started', data: { contentLength: Buffer.byteLength(served) } });
    assert.deepEqual(r.messages.at(-1), { event: 'Finished' });
    const chunks = r.messages.slice(1, -1);
    assert.ok(chunks.every((m) => m.event === 'Progress'));
    assert.equal(chunks.reduce((sum, m) => sum + m.data.chunkLength, 0), Buffer.byteLength(served));

    assert.equal(shell.shellRunning(), true);
    assert.equal(existsSync(join(home, 'restarted')), false);
    assert.ok(readFileSync(join(installDir, 'tolvane')).equals(original), 'the executable is unchanged');
    assert.deepEqual(execFileSync('ls', ['-A', installDir]).toString().trim().split('\n'), ['tolvane']);
  });

  it('installs a package whose signature verifies, starts it, and ends the shell', async () => {
    served = newVersion;
    await shell.execute(`(async () => { ${updateScript} })(); return true;`);
    await shell.waitForExit();
    await waitFor('the new version to start', () => existsSync(join(home, 'restarted')));
    assert.equal(readFileSync(join(installDir, 'tolvane'), 'utf8'), newVersion);
    assert.equal(readFileSync(join(home, 'restarted'), 'utf8').split('\n')[0], 'started again');
    assert.deepEqual(execFileSync('ls', ['-A', installDir]).toString().trim().split('\n'), ['tolvane']);
    assert.ok(requests.filter((u) => u === '/packages/tolvane-1.1.0').length >= 2);
  });
});

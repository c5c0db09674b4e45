// Self-update through the real shell: a build whose compiled-in endpoint is a loopback server
// of this test and whose public key is made here with Debian's minisign. A tampered package is
// refused and nothing runs, and the writer sees why in the page; an older package replayed under a
// newer version is refused before its download; a dripping download can be cancelled and a killed
// one leaves nothing at the next start; a well-signed one replaces the executable, which is
// started again.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const work = mkdtempSync(join(tmpdir(), 'tolvane-update-'));
const installDir = join(work, 'installed');
const buildDir = join(repo, 'build/desktop-updater');

// The keys, from the real minisign, are kept with the build: with the same key and the same endpoint
// compiled in, a later run rebuilds only what changed in the shell. The signatures carry the trusted
// comment our release step writes.
const keys = join(buildDir, 'test-keys');
if (!existsSync(join(keys, 'release.pub')) || !existsSync(join(keys, 'release.key'))) {
  mkdirSync(keys, { recursive: true });
  execFileSync('minisign', ['-G', '-W', '-f', '-p', join(keys, 'release.pub'), '-s', join(keys, 'release.key')], {
    stdio: 'ignore',
  });
}
const publicKey = Buffer.from(readFileSync(join(keys, 'release.pub'))).toString('base64');
function sign(content, version) {
  writeFileSync(join(work, 'package'), content);
  execFileSync('minisign', ['-S', '-s', join(keys, 'release.key'), '-m', join(work, 'package'), '-t', `tolvane ${version}`], {
    stdio: 'ignore',
  });
  return Buffer.from(readFileSync(join(work, 'package.minisig'))).toString('base64');
}
// The new "version": a program that says it was started, with which arguments.
const newVersion = '#!/bin/sh\nprintf "%s\\n" "started again" "$@" > "$HOME/restarted"\n';
const signature = sign(newVersion, '1.1.0');
// An older release, signed as what it was at the time.
const olderVersion = '#!/bin/sh\nprintf "%s\\n" "the old one" > "$HOME/restarted"\n';
const olderSignature = sign(olderVersion, '1.0.1');

// What the server offers; each test sets its own. A dripping package sends a few bytes at a time.
let offer = { version: '1.1.0', signature, served: newVersion, drip: false };
let manifestHeld = null;
const requests = [];
const server = createServer(async (req, res) => {
  requests.push(req.url);
  if (req.url === '/Update/Data.json') {
    if (manifestHeld) await manifestHeld.promise;
    const url = `http://127.0.0.1:${server.address().port}/packages/tolvane-${offer.version}`;
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ version: offer.version, notes: 'Signed builds', pub_date: '2026-12-01T10:00:00Z',
      platforms: { 'linux-x86_64': { url, signature: offer.signature } } }));
  } else if (req.url === `/packages/tolvane-${offer.version}`) {
    const body = offer.drip ? Buffer.alloc(4 * 1024 * 1024, 35) : Buffer.from(offer.served);
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
    if (!offer.drip) return res.end(body);
    let at = 0;
    const timer = setInterval(() => {
      res.write(body.subarray(at, at + 8));
      at += 8;
    }, 100);
    res.on('close', () => clearInterval(timer));
  } else {
    res.writeHead(404).end();
  }
});
// In the file's own network namespace this port is free at every run, so the endpoint compiled in
// stays the same; where it is taken (no namespace), any free port, and that run rebuilds its config.
const UPDATE_PORT = 5105;
const listen = (port) =>
  new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', fail);
      done();
    });
  });
await listen(UPDATE_PORT).catch(() => listen(0));

// A build of its own: the endpoint and the key are compiled in. Through ccache, where installed, it
// takes the objects the test build of the same sources made (make build-shell uses it too), also in
// another clone; only the configuration's own file is compiled anew.
const ccache = spawnSync('ccache', ['--version'], { stdio: 'ignore' }).status === 0 ? 'ccache' : '';
execFileSync('cmake', ['-S', join(repo, 'shell'), '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', '-DTOLVANE_WEBDRIVER=ON',
  '-DTOLVANE_BUILD_TESTS=OFF', `-DTOLVANE_UPDATER_ENDPOINT=http://127.0.0.1:${server.address().port}/Update/Data.json`,
  `-DTOLVANE_UPDATER_PUBKEY=${publicKey}`, `-DCMAKE_CXX_COMPILER_LAUNCHER=${ccache}`],
  { stdio: 'ignore' });
execFileSync('cmake', ['--build', buildDir, '--target', 'tolvane', '-j', '2'], {
  stdio: 'ignore',
  env: { CCACHE_BASEDIR: repo, ...process.env },
});
execFileSync('mkdir', ['-p', installDir]);
copyFileSync(join(buildDir, 'tolvane'), join(installDir, 'tolvane'));
execFileSync('chmod', ['755', join(installDir, 'tolvane')]);
const original = readFileSync(join(installDir, 'tolvane'));

process.env.TOLVANE_BUILD_DIR = installDir;
const { makeHome, startShell, waitFor } = await import('./lib/shell-session.mjs');
const { clickButton, dialogText, screenshot, startDefaultStandIns } = await import('./lib/face-world.mjs');

// Checks, then downloads with a progress channel; gives the messages and the outcome.
// an earlier run's record goes first, so that nothing waits on its messages
const updateScript = `
  window.__update = null;
  const messages = [];
  const update = await shellBridge.invokeShell('updater|check', {});
  window.__update = { update, messages };
  const channel = shellBridge.registerCallback((m) => messages.push(m));
  try {
    await shellBridge.invokeShell('updater|download_and_install', { rid: update.rid, onEvent: channel });
    window.__update.outcome = 'installed';
  } catch (e) { window.__update.outcome = String(e && e.message ? e.message : e); }
  return window.__update;`;

const installedFiles = () => readdirSync(installDir).sort();

function assertNothingInstalled(shell, home) {
  assert.equal(shell.shellRunning(), true);
  assert.equal(existsSync(join(home, 'restarted')), false);
  assert.ok(readFileSync(join(installDir, 'tolvane')).equals(original), 'the executable is unchanged');
  assert.deepEqual(installedFiles(), ['tolvane']);
}

describe('the updater', () => {
  const home = makeHome();
  let shell;
  // The manifest is answered once the page has opened its first dialog. The offer opens once the
  // writer is in: the first start signs a guest in, later starts restore that sign-in.
  async function startWithOffer() {
    let release;
    manifestHeld = { promise: new Promise((r) => (release = r)) };
    shell = await startShell({ home });
    await waitFor('the first dialog', () => shell.execute("return !!document.querySelector('.q-dialog');"));
    manifestHeld = null;
    release();
    if (await dialogText(shell, 'Continue as guest')) await clickButton(shell, 'Continue as guest');
  }
  // the writer signs in at the identity stand-in before anything is offered
  let standIns;
  before(async () => {
    standIns = await startDefaultStandIns();
    offer = { version: '1.1.0', signature, served: newVersion.replace('started again', 'started AGAIN'), drip: false };
    await startWithOffer();
  });
  after(async () => {
    await shell?.close();
    await standIns?.stop();
    server.close();
  });

  it('shows the writer a refused package as a failure that says why, and installs nothing', async () => {
    const text = await waitFor('"Update Available"', () => dialogText(shell, 'Update Available'));
    assert.match(text, /New version: 1\.1\.0/);
    await clickButton(shell, 'Install now');
    // the progress notification gives way to the failure; no success is left standing
    let seen = [];
    const shown = await waitFor('the failure, and nothing else, in the page', async () => {
      seen = await shell.execute("return [...document.querySelectorAll('.q-notification')].map((n) => n.innerText);");
      return seen.length === 1 && seen[0].includes('could not be installed') ? seen : null;
    }).catch(async (error) => {
      const dialogs = await shell.execute("return [...document.querySelectorAll('.q-dialog .q-card')].map((c) => c.innerText.slice(0, 60));");
      const shot = await screenshot(shell, 'refused package').catch(() => null);
      throw new Error(`${error.message}; the notifications last seen: ${JSON.stringify(seen)}; the dialogs: ${JSON.stringify(dialogs)}; screenshot ${shot}`);
    });
    assert.match(shown[0], /The update could not be installed\. Nothing was changed\./);
    assert.match(shown[0], /the update was refused: the signature does not match the package/);
    assertNothingInstalled(shell, home);
  });

  it('refuses a tampered package after reporting its download, and runs nothing', async () => {
    const r = await shell.executeAsync(updateScript);
    assert.equal(r.update.available, true);
    assert.equal(r.update.currentVersion, '1.0.0');
    assert.equal(r.update.version, '1.1.0');
    assert.equal(r.update.date, '2026-12-01T10:00:00Z');
    assert.equal(r.update.body, 'Signed builds');
    assert.equal(r.outcome, 'the update was refused: the signature does not match the package');

    assert.deepEqual(r.messages[0], { event: 'Started', data: { contentLength: Buffer.byteLength(offer.served) } });
    assert.deepEqual(r.messages.at(-1), { event: 'Finished' });
    const chunks = r.messages.slice(1, -1);
    assert.ok(chunks.every((m) => m.event === 'Progress'));
    assert.equal(chunks.reduce((sum, m) => sum + m.data.chunkLength, 0), Buffer.byteLength(offer.served));

    assert.equal(shell.shellRunning(), true);
    assert.equal(existsSync(join(home, 'restarted')), false);
    assert.ok(readFileSync(join(installDir, 'tolvane')).equals(original), 'the executable is unchanged');
    assert.deepEqual(execFileSync('ls', ['-A', installDir]).toString().trim().split('\n'), ['tolvane']);
  });

  it('refuses an older package replayed under a newer version before downloading it', async () => {
    offer = { version: '9.9.9', signature: olderSignature, served: olderVersion, drip: false };
    const r = await shell.executeAsync(updateScript);
    assert.equal(r.update.version, '9.9.9');
    assert.equal(
      r.outcome,
      'the update was refused: the package is signed as version 1.0.1, but the update offers version 9.9.9',
    );
    assert.deepEqual(r.messages, []);
    assert.ok(!requests.includes('/packages/tolvane-9.9.9'), requests.join());
    assertNothingInstalled(shell, home);
  });

  it('cancels a dripping download when the page asks, and keeps nothing of it', async () => {
    offer = { version: '1.1.0', signature, served: newVersion, drip: true };
    await shell.execute(`(async () => { ${updateScript} })(); return true;`);
    await waitFor('the download to start', () =>
      shell.execute(`return window.__update?.messages.some((m) => m.event === 'Progress');`),
    );
    assert.ok(installedFiles().some((f) => f.startsWith('.tolvane-update-')), 'the download is being staged');
    const rid = await shell.execute('return window.__update.update.rid;');
    assert.equal(await shell.executeAsync(`return await shellBridge.invokeShell('updater|cancel', { rid: arguments[0] });`, [rid]), true);
    const outcome = await waitFor('the download to end', () => shell.execute('return window.__update.outcome;'));
    assert.equal(outcome, 'the update download was cancelled');
    assertNothingInstalled(shell, home);
  });

  it('leaves no partial download behind after being killed during one, at the next start', async () => {
    offer = { version: '1.1.0', signature, served: newVersion, drip: true };
    await shell.execute(`(async () => { ${updateScript} })(); return true;`);
    await waitFor('the download to start', () =>
      shell.execute(`return window.__update?.messages.some((m) => m.event === 'Progress');`),
    );
    process.kill(shell.shellPid, 'SIGKILL');
    await shell.waitForExit();
    await shell.close();
    assert.equal(installedFiles().filter((f) => f.startsWith('.tolvane-update-')).length, 1, installedFiles().join());

    offer = { version: '1.1.0', signature, served: newVersion, drip: true };
    await startWithOffer();
    await waitFor('the abandoned download to go', () => installedFiles().length === 1);
    assertNothingInstalled(shell, home);
  });

  it('lets the writer cancel a dripping download from its notification', async () => {
    await waitFor('"Update Available"', () => dialogText(shell, 'Update Available'));
    await clickButton(shell, 'Install now');
    await waitFor('the download to be staged', () => installedFiles().some((f) => f.startsWith('.tolvane-update-')));
    await clickButton(shell, 'Cancel', "//*[contains(concat(' ', @class, ' '), ' q-notification ')]");
    await waitFor('the cancel in the page', () =>
      shell.execute(`return [...document.querySelectorAll('.q-notification')].map((n) => n.innerText).join(' | ')
        .includes('The update download was cancelled.');`),
    );
    await waitFor('the staged download to go', () => installedFiles().length === 1);
    assertNothingInstalled(shell, home);
  });

  it('installs a package whose signature verifies, starts it, and ends the shell', async () => {
    offer = { version: '1.1.0', signature, served: newVersion, drip: false };
    await shell.execute(`(async () => { ${updateScript} })(); return true;`);
    await shell.waitForExit();
    await waitFor('the new version to start', () => existsSync(join(home, 'restarted')));
    assert.equal(readFileSync(join(installDir, 'tolvane'), 'utf8'), newVersion);
    assert.equal(readFileSync(join(home, 'restarted'), 'utf8').split('\n')[0], 'started again');
    assert.deepEqual(execFileSync('ls', ['-A', installDir]).toString().trim().split('\n'), ['tolvane']);
    assert.ok(requests.filter((u) => u === '/packages/tolvane-1.1.0').length >= 2);
  });
});

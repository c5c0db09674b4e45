// Local model servers in the real shell: a stock Ollama or LM Studio refuses the page's origin, so
// the page's requests to them go through the shell's HTTP client and stream back through the
// bridge's channel. The stand-ins run with the real servers' origin rule.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';

import { sleep, startShell, waitFor } from './lib/shell-session.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

async function startStandIns() {
  const child = spawn(process.execPath, ['--import', 'tsx', join(repo, 'stand-ins/start.ts'), '--free-ports'], {
    cwd: repo,
    env: { ...process.env, TOLVANE_LOCAL_SERVER_ORIGIN_RULE: '1' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  child.stdout.on('data', (c) => (out += c.toString()));
  child.stderr.on('data', (c) => (out += c.toString()));
  const settings = await waitFor(
    'the stand-ins',
    () => {
      if (child.exitCode !== null) throw new Error(`the stand-ins ended: ${out}`);
      const line = out.split('\n').find((l) => l.startsWith('{'));
      return line ? JSON.parse(line) : null;
    },
    { timeout: 60000, interval: 200 },
  );
  return {
    settings,
    stop: async () => {
      if (child.exitCode !== null) return;
      const gone = new Promise((r) => child.once('exit', r));
      child.kill('SIGTERM');
      await Promise.race([gone, sleep(5000)]);
    },
  };
}

// The page's side of a request through the shell: the head, then the body's pieces as text.
function throughShell(shell, request) {
  return shell.executeAsync(
    `const request = arguments[0];
     const pieces = [];
     let head = null;
     const channel = shellBridge.registerCallback((m) => {
       if (m.event === 'head') head = m;
       else pieces.push(Uint8Array.from(atob(m.data), (c) => c.charCodeAt(0)));
     });
     try {
       await shellBridge.invokeShell('http|fetch', { ...request, onEvent: channel });
     } catch (e) {
       return { error: String(e) };
     } finally {
       shellBridge.unregisterCallback(channel);
     }
     const all = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
     let at = 0;
     for (const p of pieces) { all.set(p, at); at += p.length; }
     return { status: head.status, pieces: pieces.length, text: new TextDecoder().decode(all) };`,
    [request],
  );
}

describe('local model servers through the shell', () => {
  let standIns;
  let shell;
  before(async () => {
    standIns = await startStandIns();
    shell = await startShell();
  });
  after(async () => {
    await shell?.close();
    await standIns?.stop();
  });

  it("refuses the page's own request, as a stock server does", async () => {
    const r = await shell.executeAsync(
      `try { const res = await fetch(arguments[0]); return { status: res.status }; }
       catch (e) { return { failed: String(e) }; }`,
      [`${standIns.settings.ollamaUrl}/api/tags`],
    );
    assert.notEqual(r.status, 200, JSON.stringify(r));
  });

  it('streams an Ollama chat through the shell, piece by piece', async () => {
    const control = await fetch(`${standIns.settings.ollamaUrl}/__control/script`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ target: 'ollama', answers: [{ text: ['Es war ', 'einmal ', 'ein Drache 🐉'] }] }),
    });
    assert.equal(control.status, 204);
    const r = await throughShell(shell, {
      url: `${standIns.settings.ollamaUrl}/api/chat`,
      method: 'POST',
      headers: [['content-type', 'application/json']],
      bodyBase64: Buffer.from(JSON.stringify({ model: 'llama3', messages: [{ role: 'user', content: 'Erzähl' }], stream: true })).toString('base64'),
    });
    assert.equal(r.status, 200, JSON.stringify(r));
    const parts = r.text.trim().split('\n').map((line) => JSON.parse(line));
    assert.equal(parts.map((p) => p.message?.content ?? '').join(''), 'Es war einmal ein Drache 🐉');
    assert.equal(parts.at(-1).done, true);
  });

  it('lists the models of an LM Studio server through the shell', async () => {
    const r = await throughShell(shell, {
      url: `http://127.0.0.1:${standIns.settings.lmStudioPort}/v1/models`,
      method: 'GET',
      headers: [],
    });
    assert.equal(r.status, 200, JSON.stringify(r));
    assert.ok(JSON.parse(r.text).data.some((m) => m.id === 'bartowski/Phi-3.5-mini-instruct-GGUF'), r.text);
  });
});

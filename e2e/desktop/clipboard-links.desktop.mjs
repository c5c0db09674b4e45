// The clipboard and outside links through the real shell.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { startShell, waitFor } from './lib/shell-session.mjs';

const run = promisify(execFile);

function invoke(shell, operation, args) {
  return shell.executeAsync(
    `try { return { value: await shellBridge.invokeShell(arguments[0], arguments[1]) }; }
     catch (e) { return { error: String(e && e.message ? e.message : e) }; }`,
    [operation, args],
  );
}

describe('clipboard and links', () => {
  let shell;
  before(async () => {
    shell = await startShell();
  });
  after(async () => {
    await shell?.close();
  });

  it('puts the text on the system clipboard', async () => {
    const text = 'A line of the novel — with ünïcode';
    assert.deepEqual(await invoke(shell, 'clipboard|write_text', { text, label: 'page' }), { value: null });
    const pasted = await waitFor('the clipboard', async () => {
      const { stdout } = await run('xclip', ['-selection', 'clipboard', '-o'], { timeout: 5000 });
      return stdout === text ? stdout : null;
    });
    assert.equal(pasted, text);
  });

  it('refuses links outside the URL scope and every program', async () => {
    const file = await invoke(shell, 'shell|open', { path: 'file:///etc/hostname' });
    assert.match(file.error, /file:\/\/\/etc\/hostname/);
    const program = await invoke(shell, 'shell|open', { path: 'https://example.org', with: 'xterm' });
    assert.equal(program.error, 'program not allowed on the configured shell scope: xterm');
    // the HTTP client reaches servers on this machine only
    for (const url of ['http://192.0.2.7:5050/', 'https://example.org/', 'https://127.0.0.1:5050/', 'http://127.0.0.1.example.org/']) {
      const http = await invoke(shell, 'http|fetch', { url, onEvent: 1 });
      assert.equal(http.error, `url not allowed on the configured scope: ${url}`);
    }
  });
});

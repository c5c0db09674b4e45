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

  it('refuses a relative link that opens a new window with a message when no web site is set', async () => {
    // the app has started once its sign-in dialog shows
    await waitFor('the sign-in dialog', () => shell.execute("return document.body.innerText.includes('Sign In with Google');"));
    const before = await shell.execute('return location.href;');
    await shell.execute(
      `const a = document.createElement('a');
       a.href = 'guide/start.html'; a.target = '_blank'; a.id = 'relative-link'; a.textContent = 'Guide';
       a.style = 'position: fixed; top: 0; left: 0; z-index: 100000; padding: 8px; background: white';
       document.body.appendChild(a); return true;`,
    );
    const link = await shell.command('POST', '/element', { using: 'css selector', value: '#relative-link' });
    await shell.command('POST', `/element/${Object.values(link)[0]}/click`, {});
    const said = await waitFor('the refusal', () =>
      shell.execute(
        "const n = [...document.querySelectorAll('#q-notify .q-notification')].find((e) => e.innerText.includes('guide/start.html')); return n ? n.innerText : null;",
      ),
    );
    assert.match(said, /The link "guide\/start\.html" cannot be opened/);
    assert.match(said, /no web site is set/);
    assert.equal(await shell.execute('return location.href;'), before);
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

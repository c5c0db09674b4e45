// The protected key store through the real shell, on the session's Secret Service.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { describe, it } from 'node:test';

import { makeHome, startShell } from './lib/shell-session.mjs';

const run = promisify(execFile);
const config = resolve(dirname(fileURLToPath(import.meta.url)), '../../shell/config/tolvane.conf.json');
const identifier = JSON.parse(readFileSync(config, 'utf8')).identifier;

function invoke(shell, operation, args) {
  return shell.executeAsync(
    `try { return { value: await shellBridge.invokeShell(arguments[0], arguments[1]) }; }
     catch (e) { return { error: String(e && e.message ? e.message : e) }; }`,
    [operation, args],
  );
}

function filesUnder(folder) {
  const out = [];
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) out.push(...filesUnder(path));
    else out.push(path);
  }
  return out;
}

describe('the protected key store', () => {
  it('keeps the last text written across a restart, in the Secret Service only', async () => {
    const home = makeHome();
    const secret = `{"OpenAI API Key":"sk-desktop-${Date.now()}"}`;
    let shell = await startShell({ home });
    try {
      assert.deepEqual(await invoke(shell, 'keystore|write', { text: '{"first":"x"}' }), { value: null });
      assert.deepEqual(await invoke(shell, 'keystore|write', { text: secret }), { value: null });
      assert.deepEqual(await invoke(shell, 'keystore|read', {}), { value: secret });
      const stored = await shell.execute('return JSON.stringify(localStorage);');
      assert.equal(stored.includes('sk-desktop-'), false);
    } finally {
      await shell.close();
    }
    shell = await startShell({ home });
    try {
      assert.deepEqual(await invoke(shell, 'keystore|read', {}), { value: secret });
    } finally {
      await shell.close();
    }
    // The entry is the identifier's, in the Secret Service; no file of the user holds the text.
    const { stdout } = await run('secret-tool', ['search', '--all', 'application', identifier]);
    assert.ok(stdout.includes(`label = ${identifier}`), stdout);
    for (const file of filesUnder(home)) {
      assert.equal(readFileSync(file).includes(secret), false, file);
    }
  });
});

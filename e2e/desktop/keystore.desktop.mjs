// The protected key store through the real shell, on the session's Secret Service.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { makeHome, startShell, waitFor } from './lib/shell-session.mjs';
import { answerGtkDialog, continueAsGuest, nameNewProject, startDefaultStandIns, walkCreatorSteps } from './lib/face-world.mjs';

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

// Without a Secret Service the application still starts, says once that the keys are unavailable,
// and saves the writer's work.
describe('without a key store', () => {
  let standIns;
  before(async () => {
    standIns = await startDefaultStandIns();
  });
  after(async () => {
    await standIns?.stop();
  });

  it('signs in, tells the writer once that keys are unavailable, and saves the project', async () => {
    const home = makeHome();
    const projectFile = join(home, 'no-keyring.tolva');
    // a session bus that is not there: libsecret cannot reach any Secret Service
    const shell = await startShell({ home, env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}` } });
    try {
      assert.match((await invoke(shell, 'keystore|read', {})).error ?? '', /\S/);
      await continueAsGuest(shell);
      await waitFor('"Logged in as guest"', () =>
        shell.execute("return document.body.innerText.includes('Logged in as guest');"),
      );
      await nameNewProject(shell, 'Keyless Story');
      await walkCreatorSteps(shell);
      await answerGtkDialog('Save File', projectFile);

      // the quick save writes the project to the chosen file
      const saved = await waitFor('the project file', () => {
        try {
          return JSON.parse(readFileSync(projectFile, 'utf8'));
        } catch {
          return null;
        }
      }, { timeout: 30000 });
      assert.equal(saved.projectName, 'Keyless Story');

      const notices = await shell.execute(
        `return [...document.querySelectorAll('.q-notification')].map((n) => n.innerText)
           .filter((t) => t.includes('Your API keys could not be read from the system key store'));`,
      );
      assert.equal(notices.length, 1, JSON.stringify(notices));
    } finally {
      await shell.close();
    }
  });
});

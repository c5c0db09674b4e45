// The application's face in the real window: the update offer with release notes from outside,
// the toolbar as the window's drag region, and the guard that asks before unsaved work is lost.
// The release web build talks to the stand-ins on their default ports; openbox manages the window.
import assert from 'node:assert/strict';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { makeHome, startShell, waitFor } from './lib/shell-session.mjs';
import {
  answerGtkDialog,
  clickButton,
  clickXPath,
  dialogText,
  startDefaultStandIns,
  startWindowManager,
} from './lib/face-world.mjs';

const HOSTILE_NOTES = 'Faster saves <img src=x onerror="window.__notesRan = true"> and fewer surprises';

let standIns;
let wm;
before(async () => {
  standIns = await startDefaultStandIns();
  wm = await startWindowManager();
});
after(async () => {
  await wm?.stop();
  await standIns?.stop();
});

function offerUpdate() {
  writeFileSync(
    join(standIns.updatesDir, 'Data.json'),
    JSON.stringify({
      version: '1.4.2',
      notes: HOSTILE_NOTES,
      pub_date: '2026-12-10T08:00:00Z',
      platforms: { 'linux-x86_64': { url: 'http://127.0.0.1:5050/Update/tolvane-1.4.2', signature: 'bm90IHVzZWQ=' } },
    }),
  );
}

// From the sign-in dialog to an open cloud project made from the first template.
async function createGuestProject(shell, name) {
  await clickButton(shell, 'Continue as guest');
  await waitFor('"Logged in as guest"', () =>
    shell.execute("return document.body.innerText.includes('Logged in as guest');"),
  );
  // a guest with no project yet chooses from the project list; the list may still be fading in
  const nameField = "//input[@data-testid='project-name' or ancestor::*[@data-testid='project-name']]";
  const input = await waitFor('the project name field', async () => {
    const found = await shell.command('POST', '/elements', { using: 'xpath', value: nameField });
    if (found.length) return Object.values(found[0])[0];
    await clickButton(shell, 'New Project').catch(() => undefined);
    return null;
  }, { timeout: 60000, interval: 500 });
  await shell.command('POST', `/element/${input}/value`, { text: name });
  await clickButton(shell, 'Continue');
  await clickXPath(shell, "//*[contains(concat(' ', @class, ' '), ' template-card ')]", 'a template');
  await clickButton(shell, 'Continue');
  await clickButton(shell, 'Skip');
  await clickButton(shell, 'Create Project');
  // a guest's project is a local file, saved where the real save dialog is told
  await answerGtkDialog('Save File', join(shell.home, 'drag-and-guard.json'));
  await waitFor('the project tree', () =>
    shell.execute("return [...document.querySelectorAll('#files [data-file-id]')].some((r) => r.innerText.includes('Chapter 1'));"),
  );
}

describe('the application face in the desktop window', () => {
  let shell;
  before(async () => {
    offerUpdate();
    shell = await startShell({ home: makeHome() });
  });
  after(async () => {
    await shell?.close();
  });

  it('offers a newer version with both versions and the release notes as text; "Later" dismisses it', async () => {
    const text = await waitFor('"Update Available"', () => dialogText(shell, 'Update Available'));
    assert.match(text, /Current version: 1\.0\.0/);
    assert.match(text, /New version: 1\.4\.2/);
    assert.ok(text.includes(HOSTILE_NOTES), text);
    const markup = await shell.execute(`
      const card = [...document.querySelectorAll('.q-dialog .q-card')].find((c) => c.innerText.includes('Update Available'));
      return { images: card.querySelectorAll('img').length, ran: window.__notesRan === true,
               buttons: [...card.querySelectorAll('button')].map((b) => b.textContent.trim()) };`);
    assert.deepEqual(markup, { images: 0, ran: false, buttons: ['Later', 'Install now'] });

    // the sign-in dialog and then the project creator open in front of the offer
    await createGuestProject(shell, 'Drag and Guard');
    await waitFor('the creator to close', async () => (await dialogText(shell, 'Writing Style')) === null);
    assert.ok(readdirSync(shell.home).some((f) => f.startsWith('drag-and-guard')), readdirSync(shell.home).join());
    await clickButton(shell, 'Later');
    await waitFor('the offer to close', async () => (await dialogText(shell, 'Update Available')) === null);
    assert.equal(shell.shellRunning(), true);
    // nothing was downloaded
    const fetched = (await standIns.backendLog()).map((e) => e.path).filter((p) => p.startsWith('Update/'));
    assert.deepEqual(fetched, ['Update/Data.json']);
  });
});

// Files through the real shell: refused paths, a path picked in the real GTK save dialog
// (typed with xdotool), its sibling, the picked path after a restart, the question before an
// added extension replaces a file, filter extensions the page may not give, and one dialog at a time.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, it } from 'node:test';

import { makeHome, sleep, startShell, waitFor } from './lib/shell-session.mjs';

const run = promisify(execFile);

// Calls an operation in the page and gives {value} or {error}.
function invoke(shell, operation, args) {
  return shell.executeAsync(
    `try { return { value: await shellBridge.invokeShell(arguments[0], arguments[1]) }; }
     catch (e) { return { error: String(e && e.message ? e.message : e) }; }`,
    [operation, args],
  );
}

function writeText(shell, path, text) {
  return shell.executeAsync(
    `try {
       const bytes = new TextEncoder().encode(arguments[1]);
       await shellBridge.invokeShell('fs|write_text_file', bytes,
         { headers: { path: encodeURIComponent(arguments[0]), options: '{}' } });
       return { value: true };
     } catch (e) { return { error: String(e && e.message ? e.message : e) }; }`,
    [path, text],
  );
}

function readText(shell, path) {
  return shell.executeAsync(
    `try {
       const answer = await shellBridge.invokeShell('fs|read_text_file', { path: arguments[0], options: {} });
       const bytes = answer instanceof ArrayBuffer ? new Uint8Array(answer) : new Uint8Array(answer.buffer ?? answer);
       return { value: new TextDecoder().decode(bytes) };
     } catch (e) { return { error: String(e && e.message ? e.message : e) }; }`,
    [path],
  );
}

async function visibleWindows(title) {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).catch(() => ({ stdout: '' }));
  return stdout.trim().split('\n').filter(Boolean);
}

// Focuses the GTK window of that title once it shows.
async function focusWindow(title) {
  const found = await waitFor(`the "${title}" window`, async () => (await visibleWindows(title))[0]);
  await run('xdotool', ['windowfocus', '--sync', found]);
  return found;
}

// Starts a call in the page without waiting; its outcome lands in window[slot].
function startCall(shell, slot, operation, args) {
  return shell.execute(
    `window[arguments[0]] = undefined;
     shellBridge.invokeShell(arguments[1], arguments[2])
       .then((value) => { window[arguments[0]] = { value }; }, (e) => { window[arguments[0]] = { error: String(e && e.message ? e.message : e) }; });
     return true;`,
    [slot, operation, args],
  );
}

const outcome = (shell, slot) => waitFor(`the answer in ${slot}`, () => shell.execute(`return window[arguments[0]];`, [slot]));

const projectFilter = { name: 'Tolvane Project File', extensions: ['tolva'] };

// Types into the GTK dialog of that title once it shows, then presses Return.
async function answerDialog(title, text) {
  const dialog = await focusWindow(title);
  await run('xdotool', ['type', '--delay', '20', text]);
  // the name entry's completion settles after the last key, later on a busy machine: a Return it
  // takes leaves the dialog open, and the next one answers it; a name that is taken keeps the
  // dialog open under its "Replace File" question, which a further Return would answer
  for (let press = 0; press < 3; press++) {
    await sleep(700);
    await run('xdotool', ['windowfocus', '--sync', dialog]).catch(() => undefined);
    await run('xdotool', ['key', 'Return']);
    const answered = async () => !(await visibleWindows(title)).includes(dialog) || (await visibleWindows('Replace File')).length > 0;
    const closed = await waitFor(`the "${title}" window to close`, answered, { timeout: 5000 }).catch(() => false);
    if (closed) return;
  }
}

describe('files at picked paths', () => {
  const home = makeHome();
  const work = join(home, 'work');
  const picked = join(work, 'my novel');
  let shell;

  before(async () => {
    mkdirSync(work, { recursive: true });
    writeFileSync(join(work, 'sibling.json'), 'untouched');
    // the writer's documents folder, as the desktop names it
    mkdirSync(join(home, 'Documents'));
    mkdirSync(join(home, '.config'), { recursive: true });
    writeFileSync(join(home, '.config/user-dirs.dirs'), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
  });

  it('refuses a path that was never picked, even when the file exists', async () => {
    const r = await invoke(shell, 'fs|read_text_file', { path: '/etc/hostname', options: {} });
    assert.equal(r.error, 'forbidden path: /etc/hostname');
    const up = await invoke(shell, 'fs|read_file', { path: `${work}/../work/sibling.json`, options: {} });
    assert.equal(up.error, `forbidden path: ${work}/../work/sibling.json`);
  });

  it('writes the path chosen in the save dialog, with the filter extension added, and not its sibling', async () => {
    await shell.execute(`
      window.__saved = undefined;
      shellBridge.invokeShell('dialog|save', { options: { filters: [{ name: 'Project', extensions: ['json'] }] } })
        .then((value) => { window.__saved = { value }; }, (e) => { window.__saved = { error: String(e) }; });
      return true;`);
    await answerDialog('Save File', picked);
    const saved = await waitFor('the dialog answer', () => shell.execute('return window.__saved;'));
    assert.deepEqual(saved, { value: `${picked}.json` });

    assert.deepEqual(await writeText(shell, `${picked}.json`, 'chapter one — ü'), { value: true });
    assert.equal(readFileSync(`${picked}.json`, 'utf8'), 'chapter one — ü');

    const sibling = join(work, 'sibling.json');
    assert.deepEqual(await writeText(shell, sibling, 'overwritten'), { error: `forbidden path: ${sibling}` });
    assert.equal(readFileSync(sibling, 'utf8'), 'untouched');
    assert.equal(existsSync(picked), false, 'only the completed name is written');
  });

  it('reads the picked file back after a restart, without a dialog', async () => {
    await shell.close();
    shell = await startShell({ home });
    assert.deepEqual(await readText(shell, `${picked}.json`), { value: 'chapter one — ü' });
    const sibling = join(work, 'sibling.json');
    assert.deepEqual(await readText(shell, sibling), { error: `forbidden path: ${sibling}` });
  });

  it('reads a 100 MB write off the UI thread: a call made after it is answered first', async () => {
    const order = await shell.executeAsync(
      `const done = [];
       const big = new Uint8Array(100 * 1024 * 1024).fill(120);
       const refused = shellBridge.invokeShell('fs|write_file', big, { headers: { path: encodeURIComponent(arguments[1]), options: '{}' } })
         .then(() => done.push('refused write resolved'), (e) => done.push('refused write: ' + String(e)));
       const write = shellBridge.invokeShell('fs|write_file', big, { headers: { path: encodeURIComponent(arguments[0]), options: '{}' } })
         .then(() => done.push('write'), (e) => done.push('write failed: ' + String(e)));
       const version = shellBridge.invokeShell('app|version', {}).then((v) => done.push('version ' + v));
       await Promise.all([refused, write, version]);
       return done;`,
      [`${picked}.json`, join(work, 'never-picked.bin')],
    );
    // the refusal needs no disk and may come at any time; the write itself must not hold the call back
    assert.ok(order.indexOf('version 1.0.0') < order.indexOf('write'), JSON.stringify(order));
    assert.deepEqual([...order].sort(), [`refused write: forbidden path: ${join(work, 'never-picked.bin')}`, 'version 1.0.0', 'write']);
    assert.equal(statSync(`${picked}.json`).size, 100 * 1024 * 1024);
  });

  it('refuses to replace a file without write permission and keeps it', async () => {
    const folder = join(home, 'finished');
    const target = join(folder, 'final draft.json');
    mkdirSync(folder, { recursive: true });
    writeFileSync(target, 'the final draft');
    chmodSync(target, 0o444);
    await shell.execute(`
      window.__opened = undefined;
      shellBridge.invokeShell('dialog|open', { options: { multiple: false, defaultPath: arguments[0] } })
        .then((value) => { window.__opened = { value }; }, (e) => { window.__opened = { error: String(e) }; });
      return true;`, [folder]);
    const found = await waitFor('the "Open File" dialog', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Open File$']).catch(() => ({ stdout: '' }));
      return stdout.trim().split('\n').filter(Boolean)[0];
    });
    await run('xdotool', ['windowfocus', '--sync', found]);
    await sleep(700);
    await run('xdotool', ['key', 'Down']);
    await sleep(300);
    await run('xdotool', ['key', 'Return']);
    const opened = await waitFor('the dialog answer', () => shell.execute('return window.__opened;'));
    assert.deepEqual(opened, { value: target });

    assert.deepEqual(await writeText(shell, target, 'an accident'), {
      error: `cannot save ${target}: the file is read-only`,
    });
    assert.equal(readFileSync(target, 'utf8'), 'the final draft');
    assert.equal(statSync(target).mode & 0o777, 0o444);
    assert.deepEqual(readdirSync(folder), ['final draft.json']);
  });

  it('gives null for a cancelled open dialog', async () => {
    await shell.execute(`
      window.__opened = undefined;
      shellBridge.invokeShell('dialog|open', { options: { multiple: false } })
        .then((value) => { window.__opened = { value }; }, (e) => { window.__opened = { error: String(e) }; });
      return true;`);
    const found = await waitFor('the "Open File" dialog', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Open File$']).catch(() => ({ stdout: '' }));
      return stdout.trim().split('\n').filter(Boolean)[0];
    });
    await run('xdotool', ['windowfocus', '--sync', found]);
    await run('xdotool', ['key', 'Escape']);
    const opened = await waitFor('the dialog answer', () => shell.execute('return window.__opened;'));
    assert.deepEqual(opened, { value: null });
  });

  it('asks before an added extension replaces an existing file; a refusal is a cancel', async () => {
    const existing = join(work, 'novel.tolva');
    writeFileSync(existing, 'the earlier novel');
    const question = async (slot) => {
      await answerDialog('Save File', join(work, 'novel'));
      await focusWindow('Replace File').catch(async (error) => {
        throw new Error(`${error.message}; the dialog answered ${JSON.stringify(await shell.execute('return window[arguments[0]];', [slot]))}`);
      });
    };

    await startCall(shell, '__refused', 'dialog|save', { options: { filters: [projectFilter] } });
    await question('__refused');
    await run('xdotool', ['key', 'Escape']);
    assert.deepEqual(await outcome(shell, '__refused'), { value: null });
    assert.equal(readFileSync(existing, 'utf8'), 'the earlier novel');
    assert.deepEqual(await writeText(shell, existing, 'replaced'), { error: `forbidden path: ${existing}` });

    await startCall(shell, '__replaced', 'dialog|save', { options: { filters: [projectFilter] } });
    await question('__replaced');
    await run('xdotool', ['key', 'alt+r']);
    assert.deepEqual(await outcome(shell, '__replaced'), { value: existing });
    assert.deepEqual(await writeText(shell, existing, 'replaced'), { value: true });
    assert.equal(readFileSync(existing, 'utf8'), 'replaced');
  });

  // a fresh start, with no save yet, begins in the documents folder: the save-dialog file shows it
  it('proposes the given name with its extension in the folder saved into last', async () => {
    await startCall(shell, '__proposed', 'dialog|save', { options: { filters: [projectFilter], defaultPath: 'my_story' } });
    await focusWindow('Save File');
    await run('xdotool', ['key', 'Return']);
    assert.deepEqual(await outcome(shell, '__proposed'), { value: join(work, 'my_story.tolva') });
  });

  it('refuses a filter extension that is not a plain name, before any dialog opens', async () => {
    const r = await invoke(shell, 'dialog|save', {
      options: { filters: [{ name: 'Project', extensions: ['tolva/../../.bashrc'] }] },
    });
    assert.match(r.error ?? '', /filter extension "tolva\/\.\.\/\.\.\/\.bashrc" is not a plain name/);
    assert.deepEqual(await visibleWindows('Save File'), []);
    const bashrc = join(home, '.bashrc');
    assert.deepEqual(await writeText(shell, bashrc, 'echo owned'), { error: `forbidden path: ${bashrc}` });
    assert.equal(existsSync(bashrc), false);
  });

  it('opens one file dialog at a time: more are refused at once and other calls still answer', async () => {
    for (const slot of ['__d1', '__d2', '__d3', '__d4']) {
      await startCall(shell, slot, 'dialog|open', { options: { multiple: false } });
    }
    await focusWindow('Open File');
    assert.equal(await shell.executeAsync(`return await shellBridge.invokeShell('app|version');`), '1.0.0');
    const answers = await waitFor('every dialog call but one to answer', async () => {
      const all = await shell.execute(`return [window.__d1, window.__d2, window.__d3, window.__d4];`);
      return all.filter(Boolean).length >= 3 ? all : null;
    });
    const refused = answers.filter((a) => a?.error === 'another file dialog is already open: answer it first');
    assert.equal(refused.length, 3, JSON.stringify(answers));
    assert.equal((await visibleWindows('Open File')).length, 1);
    await run('xdotool', ['key', 'Escape']);
    const open = await waitFor('the open dialog to answer', async () => {
      const all = await shell.execute(`return [window.__d1, window.__d2, window.__d3, window.__d4];`);
      return all.every(Boolean) ? all : null;
    });
    assert.deepEqual(open.filter((a) => !a.error), [{ value: null }]);
  });
});

// A name that is not UTF-8 (Latin-1 "café") is answered in a form the page can send back, is kept
// across a restart, and later picks still work.
describe('a picked file whose name is not UTF-8', () => {
  const home = makeHome();
  const folder = join(home, 'latin');
  const onDisk = Buffer.concat([Buffer.from(`${folder}/caf`), Buffer.from([0xe9]), Buffer.from('.tolva')]);
  const later = join(home, 'later.json');
  let shell;

  before(async () => {
    mkdirSync(folder, { recursive: true });
    writeFileSync(onDisk, 'bonjour');
    shell = await startShell({ home });
  });
  after(async () => {
    await shell?.close();
  });

  it('opens, reads and writes it, and the next pick still works', async () => {
    await shell.execute(`
      window.__opened = undefined;
      shellBridge.invokeShell('dialog|open', { options: { multiple: false, defaultPath: arguments[0] } })
        .then((value) => { window.__opened = { value }; }, (e) => { window.__opened = { error: String(e) }; });
      return true;`, [folder]);
    const found = await waitFor('the "Open File" dialog', async () => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '^Open File$']).catch(() => ({ stdout: '' }));
      return stdout.trim().split('\n').filter(Boolean)[0];
    });
    await run('xdotool', ['windowfocus', '--sync', found]);
    // the folder holds the one file: the first row is it
    await sleep(700);
    await run('xdotool', ['key', 'Down']);
    await sleep(300);
    await run('xdotool', ['key', 'Return']);
    const opened = await waitFor('the dialog answer', () => shell.execute('return window.__opened;'));
    assert.deepEqual(opened, { value: `file://${folder}/caf%E9.tolva` });

    assert.deepEqual(await readText(shell, opened.value), { value: 'bonjour' });
    assert.deepEqual(await writeText(shell, opened.value, 'au revoir'), { value: true });
    assert.equal(readFileSync(onDisk, 'utf8'), 'au revoir');

    await shell.execute(`
      window.__saved = undefined;
      shellBridge.invokeShell('dialog|save', { options: {} })
        .then((value) => { window.__saved = { value }; }, (e) => { window.__saved = { error: String(e) }; });
      return true;`);
    await answerDialog('Save File', later);
    const saved = await waitFor('the save answer', () => shell.execute('return window.__saved;'));
    assert.deepEqual(saved, { value: later });
    assert.deepEqual(await writeText(shell, later, 'next'), { value: true });
  });

  it('is still permitted after a restart, in the same form', async () => {
    await shell.close();
    shell = await startShell({ home });
    assert.deepEqual(await readText(shell, `file://${folder}/caf%E9.tolva`), { value: 'au revoir' });
    assert.deepEqual(await readText(shell, later), { value: 'next' });
  });
});

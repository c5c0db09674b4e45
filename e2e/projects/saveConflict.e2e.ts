// A page saved on another device while the writer typed in it: the writer's save is refused, and
// the writer chooses what happens in a dialog; nothing typed is lost.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, editorText, openCloudProject, openSignedIn, readTree, row, selectPage, typeInEditor, unsavedTitles, type Writer } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

interface StoredPage {
  id: string;
  title: string;
  content: string;
  parentId: string | null;
}

async function rest(writer: Writer, method: 'GET' | 'POST', path: string, body?: unknown): Promise<unknown> {
  const answer = await fetch(harness.standIns.backend.url + path, {
    method,
    headers: { Accept: 'text/plain', 'Content-Type': 'application/json', Authorization: writer.idToken },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(answer.status).toBe(200);
  return answer.json();
}

describe('a save conflict', () => {
  it('offers the ways out in a dialog; "Take theirs" shows their text and keeps mine as a new page', async () => {
    const { page, writer } = await openSignedIn(harness);
    // a retry shares the backend's log with the failed attempt: only this attempt's uploads count
    const posts = async () => (await harness.backend.log('Project/Projects')).filter((r) => r.method === 'POST');
    const earlier = (await posts()).length;
    await createProject(page, { name: 'Conflict Pier', template: 'Fiction', importPrompts: false });
    const uploads = async () => (await posts()).slice(earlier);
    await expect.poll(async () => (await uploads()).length).toBe(1);
    const { projectId } = JSON.parse((await uploads())[0].body) as { projectId: string };
    await selectPage(page, 'Chapter 1');
    const chapterId = (await readTree(page)).find((r) => r.title === 'Chapter 1')!.id;
    await expect.poll(() => unsavedTitles(page), { timeout: 20_000 }).toEqual([]);

    // the writer's next page save reaches the backend only after the other device's
    const pageSaves = `Project/Projects/${projectId}/Files`;
    await harness.backend.script(pageSaves, { delayMs: 4000 });
    await typeInEditor(page, ' Mine.');
    await expect.poll(async () => (await harness.backend.log(pageSaves)).some((r) => r.body.includes('Mine.')), { timeout: 20_000 }).toBe(true);
    const stored = (await rest(writer, 'GET', `Project/Projects/${projectId}/Files/${chapterId}`)) as StoredPage;
    await rest(writer, 'POST', `Project/Projects/${projectId}/Files`, [
      { id: chapterId, requestType: 'Upsert', file: { ...stored, content: '<p>Theirs.</p>' } },
    ]);

    const asked = dialog(page, 'Save conflict');
    await asked.waitFor({ timeout: 30_000 });
    await expect.poll(() => asked.innerText()).toContain('"Chapter 1" was changed on another device');
    await asked.getByText('Take theirs', { exact: true }).click();
    await asked.waitFor({ state: 'detached' });

    await expect.poll(() => editorText(page)).toBe('Theirs.');
    await row(page, 'Chapter 1 (my version)').waitFor();
    await selectPage(page, 'Chapter 1 (my version)');
    expect(await editorText(page)).toContain('Mine.');
    // the kept version reaches the backend beside theirs
    await expect
      .poll(async () => {
        const record = (await rest(writer, 'GET', `Project/Projects/${projectId}`)) as { data: { files: StoredPage[] } };
        return record.data.files.filter((p) => p.title.startsWith('Chapter 1')).map((p) => [p.title, p.content.includes('Mine.') ? 'mine' : p.content]);
      }, { timeout: 20_000 })
      .toEqual([
        ['Chapter 1', '<p>Theirs.</p>'],
        ['Chapter 1 (my version)', 'mine'],
      ]);
  });

  it('asks once when the backend refuses a save although the page carries the tag it holds', async () => {
    const { page, writer } = await openSignedIn(harness);
    const posts = async () => (await harness.backend.log('Project/Projects')).filter((r) => r.method === 'POST');
    const earlier = (await posts()).length;
    await createProject(page, { name: 'Refusing Pier', template: 'Fiction', importPrompts: false });
    await expect.poll(async () => (await posts()).length - earlier).toBe(1);
    const { projectId } = JSON.parse((await posts())[earlier].body) as { projectId: string };
    await selectPage(page, 'Chapter 1');
    const chapterId = (await readTree(page)).find((r) => r.title === 'Chapter 1')!.id;
    await expect.poll(() => unsavedTitles(page), { timeout: 20_000 }).toEqual([]);

    // the backend refuses the page's next saves with 412, though nothing else saved it
    const pageSaves = `Project/Projects/${projectId}/Files`;
    const sent = async () => (await harness.backend.log(pageSaves)).filter((r) => r.body.includes('Refused.')).length;
    await harness.backend.script(pageSaves, ...Array.from({ length: 5 }, () => ({ status: 412, body: 'Precondition failed' })));
    // in one piece: a save between two keys would be refused without the whole word
    await typeInEditor(page, ' Refused.', { inOnePiece: true });
    const asked = dialog(page, 'Save conflict');
    await asked.waitFor({ timeout: 30_000 });
    // while the writer decides, the page is not sent again and the dialog stays the only one
    await page.waitForTimeout(9000);
    expect(await sent()).toBe(1);
    expect(await dialog(page, 'Save conflict').count()).toBe(1);

    await harness.backend.reset();
    await asked.getByText('Keep mine', { exact: true }).click();
    await asked.waitFor({ state: 'detached' });
    await expect.poll(() => unsavedTitles(page), { timeout: 20_000 }).toEqual([]);
    const stored = (await rest(writer, 'GET', `Project/Projects/${projectId}/Files/${chapterId}`)) as StoredPage;
    expect(stored.content).toContain('Refused.');

    // a fresh device opens the saved text
    const fresh = await openSignedIn(harness, { writer });
    await openCloudProject(fresh.page, 'Refusing Pier');
    await selectPage(fresh.page, 'Chapter 1');
    expect(await editorText(fresh.page)).toContain('Refused.');
  });
});

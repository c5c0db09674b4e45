// Pages deleted for good stay deleted: at the backend, on a fresh device and on another device that
// has the project open, whatever the order in which saves and deletions reach the backend.
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import {
  CLOUD_WRITER_MODEL,
  cloudProjectId,
  editorText,
  newWriter,
  notification,
  openCloudProject,
  openSignedIn,
  readTree,
  row,
  selectPage,
  storeCloudProject,
  typeInEditor,
  unsavedTitles,
  type Writer,
} from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const UPLOAD_FAILED = 'Project upload failed. It will be retried. If the issue persist, please refresh the window.';
const TRASH = '__trash_bin__';

interface StoredPage {
  id: string;
  title: string;
  content: string;
  parentId: string | null;
}

/** The pages the backend holds for the project, as a fresh download gives them. */
async function storedPages(writer: Writer, projectId: string): Promise<StoredPage[]> {
  const answer = await fetch(`${harness.standIns.backend.url}Project/Projects/${projectId}`, {
    headers: { Accept: 'text/plain', Authorization: writer.idToken },
  });
  expect(answer.status).toBe(200);
  return ((await answer.json()) as { data: { files: StoredPage[] } }).data.files;
}

const titles = (pages: { title: string }[]) => pages.map((p) => p.title);

interface Chapter {
  title: string;
  /** already in the trash when the project is stored */
  trashed?: boolean;
}

const THREE_CHAPTERS: Chapter[] = [{ title: 'Chapter 1' }, { title: 'Chapter 2' }, { title: 'Chapter 3' }];

/** A writer's cloud project of chapters (three at the top unless given), opened on a device of its own. */
async function openChapters(name: string, options: { writer?: Writer; chapters?: Chapter[] } = {}) {
  const writer = options.writer ?? (await newWriter(harness));
  if (!options.writer) {
    const chapters = options.chapters ?? THREE_CHAPTERS;
    const top = chapters.filter((c) => !c.trashed);
    const trashed = chapters.filter((c) => c.trashed);
    const files = chapters.map(({ title, trashed: inTrash }) => ({
      id: randomUUID(),
      title,
      content: `<p>${title} as it was.</p>`,
      order: (inTrash ? trashed : top).findIndex((c) => c.title === title),
      parentId: inTrash ? TRASH : null,
      ...(inTrash ? { deletedAt: Date.now(), previousParentId: null } : {}),
      expanded: true,
    }));
    // the bin stands open, so that showing its pages changes nothing to save
    const bin = { id: TRASH, title: 'Trash Bin', content: '', order: top.length, parentId: null, isStatic: true, isTrashBin: true, icon: 'mdi-delete', expanded: true };
    await storeCloudProject(harness, writer.idToken, name, [...files, bin], { models: [CLOUD_WRITER_MODEL], prompts: [] });
  }
  const app = await openSignedIn(harness, { writer });
  await openCloudProject(app.page, name);
  const projectId = await cloudProjectId(harness, writer, name);
  return { ...app, writer, projectId, pageSaves: `Project/Projects/${projectId}/Files` };
}

/** Shows the trash bin's pages in the tree. */
async function openTrash(page: Page): Promise<void> {
  const bin = row(page, 'Trash Bin');
  if (await bin.locator('.file-child-count-bubble').count()) await bin.locator('button').first().click();
}

async function fromRowMenu(page: Page, title: string, entry: string): Promise<void> {
  await row(page, title).hover();
  await row(page, title).locator('.mdi-dots-horizontal').click();
  await page.getByText(entry, { exact: true }).click();
  await page.getByRole('button', { name: 'OK' }).click();
}

const moveToTrash = (page: Page, title: string) => fromRowMenu(page, title, 'Delete');

async function deleteForGood(page: Page, title: string): Promise<void> {
  await openTrash(page);
  await fromRowMenu(page, title, 'Delete Permanently');
}

/** Every page a device shows once it has opened the project, the trash bin's included. */
async function shownPages(page: Page): Promise<string[]> {
  await openTrash(page);
  return titles(await readTree(page));
}

/** What a device that opens the project now shows. */
async function onFreshDevice(writer: Writer, name: string): Promise<string[]> {
  const { page } = await openChapters(name, { writer });
  return shownPages(page);
}

const allSaved = (page: Page) => expect.poll(() => unsavedTitles(page), { timeout: 30_000 }).toEqual([]);

describe('a page deleted for good', () => {
  it('stays deleted when the deletion is made while the move to the trash is still being saved', async () => {
    const { page, writer, projectId, pageSaves, console: log } = await openChapters('Driftwood');
    await allSaved(page);
    const saves = async () => (await harness.backend.log(pageSaves)).map((r) => r.body);
    const before = (await saves()).length;

    // the backend holds the move to the trash a while before it handles it
    await harness.backend.script(pageSaves, { delayMs: 5000 });
    await moveToTrash(page, 'Chapter 2');
    await expect.poll(async () => (await saves()).slice(before).some((b) => b.includes('Chapter 2') && b.includes(TRASH)), { timeout: 10_000 }).toBe(true);
    await deleteForGood(page, 'Chapter 2');
    await notification(page, 'Chapter 2 has been permanently deleted.').waitFor({ timeout: 20_000 });
    await allSaved(page);

    expect(titles(await storedPages(writer, projectId))).not.toContain('Chapter 2');
    expect(await onFreshDevice(writer, 'Driftwood')).not.toContain('Chapter 2');
    // and no save was refused on the way
    expect(log.filter((line) => line.includes('Failed to save dirty files'))).toEqual([]);
  });

  it('is deleted at the backend after a refusal, also when the page is reloaded before the retry', async () => {
    const { page, writer, projectId, pageSaves } = await openChapters('Saltings');
    await moveToTrash(page, 'Chapter 2');
    await moveToTrash(page, 'Chapter 3');
    await allSaved(page);
    await expect.poll(async () => (await storedPages(writer, projectId)).filter((p) => p.parentId === TRASH).length, { timeout: 20_000 }).toBe(2);

    // one refusal: the deletion goes through at a later save
    await harness.backend.script(pageSaves, { status: 500, body: 'disk full' });
    await deleteForGood(page, 'Chapter 2');
    await notification(page, UPLOAD_FAILED).waitFor();
    expect(await shownPages(page)).not.toContain('Chapter 2');
    await expect.poll(async () => titles(await storedPages(writer, projectId)), { timeout: 30_000 }).not.toContain('Chapter 2');

    // every save refused, and the page reloaded before any goes through
    await harness.backend.script(pageSaves, ...Array.from({ length: 100 }, () => ({ status: 500, body: 'disk full' })));
    await deleteForGood(page, 'Chapter 3');
    await notification(page, UPLOAD_FAILED).first().waitFor();
    page.on('dialog', (leave) => void leave.accept());
    await page.reload();
    await openCloudProject(page, 'Saltings');
    expect(await shownPages(page)).not.toContain('Chapter 3');
    expect(titles(await storedPages(writer, projectId))).toContain('Chapter 3');

    // the backend takes saves again
    await harness.backend.reset();
    await expect.poll(async () => titles(await storedPages(writer, projectId)), { timeout: 30_000 }).not.toContain('Chapter 3');
    expect(await onFreshDevice(writer, 'Saltings')).toEqual(['Chapter 1', 'Trash Bin']);
  });

  it('on another device leaves this tree, its unsaved text kept as a copy, and is never written back', async () => {
    const here = await openChapters('Mudflats', { chapters: [{ title: 'Chapter 1' }, { title: 'Chapter 2', trashed: true }, { title: 'Chapter 3' }] });
    const { writer, projectId, pageSaves } = here;
    const other = await openChapters('Mudflats', { writer });
    for (const app of [here, other]) await app.waitForConsole('[FileStore] Connected to SignalR for project:', 20_000);

    // this device writes in the trashed page; its save is on its way (the backend holds it a while) when ...
    await selectPage(here.page, 'Chapter 2');
    for (const app of [here, other]) await allSaved(app.page);
    await harness.backend.script(pageSaves, { delayMs: 15_000 });
    // the words come in one piece: a quick save between keys would hold only part of them, and the
    // rest would wait behind it
    await typeInEditor(here.page, ' Words written here.', { inOnePiece: true });
    await expect.poll(async () => (await harness.backend.log(pageSaves)).some((r) => r.body.includes('Words written here.')), { timeout: 10_000 }).toBe(true);

    // ... the other device deletes the page for good
    await deleteForGood(other.page, 'Chapter 2');
    // the copy takes the page's place, in the trash
    await expect.poll(() => shownPages(here.page), { timeout: 20_000 }).toEqual(['Chapter 1', 'Chapter 3', 'Trash Bin', 'Chapter 2 (my version)']);
    expect(await here.page.locator('#fileHeader input').count()).toBe(0);
    await selectPage(here.page, 'Chapter 2 (my version)');
    expect(await editorText(here.page)).toContain('Words written here.');

    // a save of its siblings here does not bring it back either
    await moveToTrash(here.page, 'Chapter 1');
    await allSaved(here.page);
    const stored = await storedPages(writer, projectId);
    expect(titles(stored).sort()).toEqual(['Chapter 1', 'Chapter 2 (my version)', 'Chapter 3', 'Trash Bin']);
    expect(stored.find((p) => p.title === 'Chapter 2 (my version)')).toMatchObject({ parentId: TRASH, content: expect.stringContaining('Words written here.') });
    expect((await onFreshDevice(writer, 'Mudflats')).sort()).toEqual(['Chapter 1', 'Chapter 2 (my version)', 'Chapter 3', 'Trash Bin']);
  });
});

// Exporting a page and everything below it as one HTML file, as a writer does it in the browser:
// the tree's "Export..." entry, the dialog, the download, and the file opened again.
import fs from 'node:fs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, openSignedIn, readTree, row, selectPage, typeInEditor, unsavedTitles } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

async function openRowMenu(page: Page, title: string) {
  await row(page, title).hover();
  await row(page, title).locator('.mdi-dots-horizontal').click();
}

async function menuEntry(page: Page, label: string) {
  await page.locator('.file-menu-item', { hasText: label }).first().click();
}

/** Adds a page under `parent` with the context menu and gives it a title with the rename dialog. */
async function addChild(page: Page, parent: string, title: string) {
  await openRowMenu(page, parent);
  await menuEntry(page, 'Add');
  await row(page, 'New').waitFor();
  await openRowMenu(page, 'New');
  await menuEntry(page, 'Rename');
  const rename = dialog(page, 'Rename file');
  await rename.locator('input').fill(title);
  await rename.getByRole('button', { name: 'OK' }).click();
  await row(page, title).waitFor();
}

/** The titles of the downloaded document with their size digit, as a browser reads the file. */
async function exportedHeadings(page: Page, html: string) {
  const reader = await page.context().newPage();
  await reader.setContent(html.replace(/<link[^>]*>/, ''));
  const found = await reader.locator('span.title').evaluateAll((spans) =>
    spans.map((s) => `${s.className.replace('title is-size-', '')}:${s.textContent}`),
  );
  const scripts = await reader.locator('section script').count();
  const sections = await reader.locator('.page').evaluateAll((pages) => pages.map((p) => p.children[1]?.textContent ?? ''));
  await reader.close();
  return { found, scripts, sections };
}

describe('export of a page tree', () => {
  it('downloads a five-level tree in order with its titles as typed', async () => {
    const { page } = await openSignedIn(harness);
    await createProject(page, { name: 'Export Story', template: 'Fiction' });

    const level4 = 'Scene <b>one</b> & "two"';
    const level5 = "Beat <img src=x onerror=alert(1)> $& it's";
    await addChild(page, 'Chapter 1', level4);
    await addChild(page, level4, level5);
    await selectPage(page, level5);
    await typeInEditor(page, 'Costs {{content}} and $& <script>alert(1)</script>');

    // saved first, so any change the export made would show as an unsaved page
    await expect.poll(() => unsavedTitles(page), { timeout: 30_000 }).toEqual([]);
    const before = await readTree(page);
    // open from another page than the one in the editor: the dialog names the page it exports
    await openRowMenu(page, 'Manuscript');
    await menuEntry(page, 'Export...');
    const exportDialog = page.locator('.export-dialog');
    await exportDialog.getByText('Manuscript Export').waitFor();
    await exportDialog.getByText('Other formats and customization options will be added soon.').waitFor();

    const download = page.waitForEvent('download');
    await exportDialog.getByRole('button', { name: 'Export' }).click();
    const saved = await download;
    expect(saved.suggestedFilename()).toBe('Tolvane_Export.html');
    const html = fs.readFileSync(await saved.path(), 'utf8');

    const { found, scripts, sections } = await exportedHeadings(page, html);
    expect(found).toEqual(['1:Manuscript', '2:Act 1', '3:Chapter 1', `4:${level4}`, `5:${level5}`, '2:Act 2', '2:Act 3']);
    expect(scripts).toBe(0);
    expect(sections[4]).toBe('Costs {{content}} and $& <script>alert(1)</script>');

    // the dialog stays open and usable; the project is as it was
    await expect.poll(() => exportDialog.getByRole('button', { name: 'Export' }).isEnabled()).toBe(true);
    await exportDialog.getByRole('button', { name: 'Close' }).click();
    await exportDialog.waitFor({ state: 'hidden' });
    expect(await readTree(page)).toEqual(before);
    expect(await unsavedTitles(page)).toEqual([]);
  });
});

// A project of ten thousand shown pages: the tree draws the rows in view only, and the writer
// still reaches every page by scrolling and by the keys, opens folders and drops pages into them.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { newWriter, openCloudProject, openSignedIn, readTree, row, storeCloudProject } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const PAGES = 10_000;
const drawnRows = (page: Page) => page.locator('#files [data-file-id]').count();
const openTitle = (page: Page) => page.evaluate(() => (document.querySelector('#fileHeader input') as HTMLInputElement | null)?.value);

describe('a tree of ten thousand shown pages', () => {
  it('draws the rows in view, and reaches, opens and moves pages by scrolling, keys and drops', async () => {
    const writer = await newWriter(harness);
    const pages: Record<string, unknown>[] = Array.from({ length: PAGES }, (_, i) => ({
      id: crypto.randomUUID(),
      title: `Scene ${i + 1}`,
      content: '',
      order: i,
      parentId: null,
      expanded: false,
    }));
    // the second scene holds one page of its own
    pages.push({ id: crypto.randomUUID(), title: 'Inside two', content: '', order: 0, parentId: pages[1].id, expanded: false });
    await storeCloudProject(harness, writer.idToken, 'Many Scenes', pages, {});
    const { page } = await openSignedIn(harness, { writer });
    await page.setViewportSize({ width: 1280, height: 800 });
    await openCloudProject(page, 'Many Scenes');
    await row(page, 'Scene 1').waitFor();
    expect(await drawnRows(page)).toBeLessThan(200);

    // the keys walk past the rows in view; the focused row is brought into view and opens
    await row(page, 'Scene 1').click();
    for (let i = 0; i < 80; i++) await page.keyboard.press('ArrowDown');
    const focused = row(page, 'Scene 81');
    await expect.poll(() => focused.getAttribute('class')).toContain('bg-file-list-focused');
    const inView = await focused.evaluate((el) => {
      const tree = document.querySelector('#files')!.getBoundingClientRect();
      const box = el.getBoundingClientRect();
      return box.top >= tree.top && box.bottom <= tree.bottom;
    });
    expect(inView).toBe(true);
    await page.keyboard.press('Enter');
    await expect.poll(() => openTitle(page)).toBe('Scene 81');

    // scrolled to the end, the last page and the trash bin show, still without drawing the rest
    await page.locator('#files .q-scrollarea__container').evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await row(page, `Scene ${PAGES}`).waitFor();
    await row(page, 'Trash Bin').waitFor();
    expect(await drawnRows(page)).toBeLessThan(200);

    // back at the top: a folder opens, and a page dropped on the strip below its last child joins it
    await page.locator('#files .q-scrollarea__container').evaluate((el) => el.scrollTo(0, 0));
    await row(page, 'Scene 2').locator('button').first().click();
    await row(page, 'Inside two').waitFor();
    const transfer = await page.evaluateHandle(() => new DataTransfer());
    await row(page, 'Scene 3').dispatchEvent('dragstart', { dataTransfer: transfer });
    const strip = row(page, 'Inside two').locator('xpath=following-sibling::div[@data-strip="after"]');
    await strip.waitFor();
    await strip.dispatchEvent('dragover', { dataTransfer: transfer });
    await strip.dispatchEvent('drop', { dataTransfer: transfer });
    await row(page, 'Scene 3').dispatchEvent('dragend', { dataTransfer: transfer });
    await expect
      .poll(async () => (await readTree(page)).slice(0, 5).map((r) => [r.title, r.parentId === pages[1].id]))
      .toEqual([
        ['Scene 1', false],
        ['Scene 2', false],
        ['Inside two', true],
        ['Scene 3', true],
        ['Scene 4', false],
      ]);
  }, 300_000);
});

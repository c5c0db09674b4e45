// The main page as a writer sees it in narrow windows and with long texts: the page's text is never
// cut off, a long title leaves its row's menu in reach, notifications sit below the toolbar, and
// word counts count every word.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, openSignedIn, row, selectPage, typeInEditor } from '../lib/writer.ts';

let harness: Harness;
let page: Page;
beforeAll(async () => {
  harness = await startHarness();
  ({ page } = await openSignedIn(harness));
  await page.setViewportSize({ width: 1024, height: 768 });
  await createProject(page, { name: 'Narrow Window', template: 'Fiction' });
});
afterAll(async () => {
  await harness?.stop();
});

// (the narrow windows come last: the side panels do not grow back when the window widens again)

// how far the page's text reaches past the visible part of its panel, in pixels (0: nothing cut)
function textCutOff(p: Page) {
  return p.evaluate(() => {
    const text = document.querySelector('.tiptap')!.getBoundingClientRect();
    const panel = document.querySelector('.splitter-main')!.getBoundingClientRect();
    return Math.max(0, panel.left - text.left, text.right - panel.right);
  });
}

describe('a long page title', () => {
  it('ends in an ellipsis and leaves the row menu inside the panel', async () => {
    await page.setViewportSize({ width: 1024, height: 768 });
    await selectPage(page, 'Act 2');
    const long = 'A very long title for the second act that goes on and on past the edge of the panel';
    await page.locator('#fileHeader input').fill(long);
    const act = row(page, long);
    await act.hover();
    const menu = act.locator('.file-row-menu');
    await menu.waitFor();
    const inside = await page.evaluate(() => {
      const panel = document.querySelector('.splitter-left-menu')!.getBoundingClientRect();
      const button = [...document.querySelectorAll<HTMLElement>('.file-row-menu')].find((b) => b.offsetParent)!.getBoundingClientRect();
      return button.right <= panel.right && button.left >= panel.left;
    });
    expect(inside).toBe(true);
    await menu.click();
    await page.locator('.q-menu').getByText('Add', { exact: true }).first().waitFor();
    await page.keyboard.press('Escape');
  });
});

describe('notifications at the top', () => {
  it('sit below the toolbar', async () => {
    // renaming the project tells so at the top
    await page.evaluate(() => (document.querySelector('i.mdi-dots-vertical')!.closest('button') as HTMLElement).click());
    const name = page.locator('.q-dialog input').first();
    await name.fill('Narrow Window Renamed');
    await page.locator('.q-dialog').getByRole('button', { name: 'Rename' }).click();
    const shown = page.locator('.q-notification', { hasText: 'Project renamed successfully' });
    await shown.waitFor();
    const toolbar = (await page.locator('[data-tolvane-drag-region]').boundingBox())!;
    // it slides in from the top: where it comes to rest counts
    await expect.poll(async () => (await shown.boundingBox())!.y).toBeGreaterThanOrEqual(toolbar.y + toolbar.height);
    await page.keyboard.press('Escape');
  });
});

describe('word counts', () => {
  it('count every word of a page, also across paragraph breaks', async () => {
    await selectPage(page, 'Act 3');
    await typeInEditor(page, 'one two three', { atEnd: true });
    await page.keyboard.press('Enter');
    await page.keyboard.type('four five six');
    await page.keyboard.press('Enter');
    await page.keyboard.type('seven eight nine');
    const words = await page.locator('.tiptap').evaluate((el) => (el as HTMLElement).innerText.split(/\s+/).filter(Boolean).length);
    // the manuscript's list view shows each child's count
    await selectPage(page, 'Manuscript');
    await page.locator('#fileHeader').getByRole('button').filter({ has: page.locator('i.mdi-view-list-outline') }).click();
    const listed = page.locator('.q-item, .row', { hasText: 'Act 3' }).getByText(/^\d+ words$/).first();
    await expect.poll(() => listed.innerText()).toBe(`${words} words`);
  });
});

describe('the main page in a narrow window', () => {
  it.each([1024, 900, 800, 760])('keeps the whole text of the page in view at %i px', async (width) => {
    await selectPage(page, 'Chapter 1');
    if (!(await page.locator('.tiptap').innerText()).includes('lighthouse')) {
      await typeInEditor(page, 'The lighthouse keeper counted the ships that never came back to the harbour, one by one.');
    }
    await page.setViewportSize({ width, height: 700 });
    await expect.poll(() => textCutOff(page)).toBe(0);
  });
});

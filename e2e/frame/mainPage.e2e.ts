// The main page as a writer uses it: a long title at any depth ends in an ellipsis with its row's
// menu inside the panel, and the page's text keeps its distance from the column's edges.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, openSignedIn, row, selectPage, typeInEditor } from '../lib/writer.ts';

let harness: Harness;
let page: Page;
beforeAll(async () => {
  harness = await startHarness();
  ({ page } = await openSignedIn(harness));
  await page.setViewportSize({ width: 1280, height: 800 });
  await createProject(page, { name: 'Tree By Hand', template: 'Fiction' });
});
afterAll(async () => {
  await harness?.stop();
});

const LONG = 'The long night of the lighthouse keeper who counted every ship that never came back to the harbour of'.padEnd(120, ' x');

/** Where the row's title and its menu button sit against the left panel, with the pointer on the row. */
async function rowPlace(p: Page, title: string) {
  const target = row(p, title);
  await target.scrollIntoViewIfNeeded();
  await target.hover();
  await target.locator('.file-row-menu').waitFor();
  return target.evaluate((el) => {
    const panel = document.querySelector('.splitter-left-menu')!.getBoundingClientRect();
    const tree = document.querySelector('#files')!.getBoundingClientRect();
    const text = el.querySelector<HTMLElement>('.file-title')!;
    const button = el.querySelector<HTMLElement>('.file-row-menu')!.getBoundingClientRect();
    const box = text.getBoundingClientRect();
    return {
      cut: text.scrollWidth > text.clientWidth,
      titleInside: box.left >= panel.left && box.right <= Math.min(panel.right, tree.right),
      buttonInside: button.left >= panel.left && button.right <= Math.min(panel.right, tree.right),
    };
  });
}

describe('a long title at any depth and window width', () => {
  beforeAll(async () => {
    // a long title on a chapter, and a child under it with a long title too
    await selectPage(page, 'Chapter 1');
    await page.locator('#fileHeader input').fill(`${LONG} chapter`);
    await rowPlace(page, `${LONG} chapter`);
    await row(page, `${LONG} chapter`).locator('.file-row-menu').click();
    await page.locator('.q-menu').getByText('Add', { exact: true }).first().click();
    await page.waitForFunction(() => (document.querySelector('#fileHeader input') as HTMLInputElement | null)?.value === 'New');
    await page.locator('#fileHeader input').fill(`${LONG} scene`);
  });

  it.each([
    [1280, 'chapter'],
    [1280, 'scene'],
    [1024, 'chapter'],
    [1024, 'scene'],
  ])('at %i px the %s row ends in an ellipsis with its menu inside the panel', async (width, which) => {
    await page.setViewportSize({ width, height: 800 });
    const place = await rowPlace(page, `${LONG} ${which}`);
    expect(place).toEqual({ cut: true, titleInside: true, buttonInside: true });
  });
});

describe('the page in its column', () => {
  it.each([1280, 1024, 800])('keeps its text away from the column\'s edges at %i px', async (width) => {
    await page.setViewportSize({ width, height: 800 });
    await selectPage(page, 'Act 2');
    // long enough to wrap, so the text reaches both edges of its column
    await typeInEditor(page, 'The harbour lights came on one after another, along the quay and up the hill to the old church. ');
    const gaps = await page.evaluate(() => {
      const column = document.querySelector('.tiptap')!.parentElement!.parentElement!.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(document.querySelector('.tiptap p')!);
      const text = range.getBoundingClientRect();
      return { left: text.left - column.left, right: column.right - text.right };
    });
    expect(gaps.left).toBeGreaterThanOrEqual(16);
    expect(gaps.right).toBeGreaterThanOrEqual(16);
  });
});

// (last: the window only narrows from here)
describe('the page tree in a narrower window', () => {
  it.each([1024, 800, 768])('keeps its titles readable at %i px', async (width) => {
    await page.setViewportSize({ width, height: 800 });
    await expect
      .poll(() =>
        page.evaluate(() =>
          ['Manuscript', 'Characters', 'Research', 'Trash Bin'].filter((title) => {
            const text = [...document.querySelectorAll<HTMLElement>('#files .file-title')].find((t) => t.textContent!.trim() === title);
            return !text || text.scrollWidth > text.clientWidth;
          }),
        ),
      )
      .toEqual([]);
  });
});

// The page tree's rows from wide to narrow windows: every row, also the one under the pointer
// (which then shows its context's whole name and its buttons), reads as its own page's title at
// its own indent, with its "…" button inside the panel.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, openSignedIn, readTree } from '../lib/writer.ts';

let harness: Harness;
let page: Page;
beforeAll(async () => {
  harness = await startHarness();
  ({ page } = await openSignedIn(harness));
  await page.setViewportSize({ width: 1280, height: 800 });
  await createProject(page, { name: 'Tree Rows', template: 'Fiction' });
});
afterAll(async () => {
  await harness?.stop();
});

// the fewest pixels of a title a writer can read it by, as much of a shorter one
const READABLE_PX = 40;

/** Hovers every row in turn and checks it reads as its page; gives the tree as read. */
async function checkEachRowUnderThePointer() {
  const tree = await readTree(page);
  for (const shown of tree) {
    const row = page.locator(`#files [data-file-id="${shown.id}"]`);
    await row.hover();
    await row.locator('.file-row-menu').waitFor();
    const seen = await row.evaluate((el, readablePx) => {
      const panel = document.querySelector('.splitter-left-menu')!.getBoundingClientRect();
      const title = el.querySelector<HTMLElement>('.file-title')!;
      const menu = el.querySelector('.file-row-menu')!.getBoundingClientRect();
      return {
        title: (title.firstChild?.textContent ?? '').trim(),
        readable: title.clientWidth >= Math.min(title.scrollWidth, readablePx),
        menuInside: menu.left >= panel.left && menu.right <= panel.right,
        widths: [title.clientWidth, title.scrollWidth, Math.round(panel.width)],
      };
    }, READABLE_PX);
    expect(seen, `"${shown.title}" under the pointer: title ${seen.widths[0]} of ${seen.widths[1]} px shown, panel ${seen.widths[2]} px`).toMatchObject({
      title: shown.title,
      readable: true,
      menuInside: true,
    });
  }
  return tree;
}

// widest first: the side panels do not grow back when the window widens again
it.each([1280, 1024, 900, 768])('shows each row as its page at %i px, with the pointer over it or not', async (width) => {
  await page.setViewportSize({ width, height: 800 });
  // the panels are re-clamped a moment after the resize
  await page.waitForTimeout(400);
  const tree = await checkEachRowUnderThePointer();
  // the indents: each row under its parent
  const parents = Object.fromEntries(tree.map((r) => [r.title, tree.find((p) => p.id === r.parentId)?.title ?? null]));
  expect(parents).toMatchObject({ Manuscript: null, 'Act 1': 'Manuscript', 'Chapter 1': 'Act 1', 'Act 3': 'Manuscript', Research: null, 'Trash Bin': null });
});

it('shows each row as its page at 768 px with "Act 1" folded, where its row also counts its children', async () => {
  const act = page.locator('#files [data-file-id]', { has: page.locator('.file-title', { hasText: 'Act 1' }) });
  await act.hover();
  await act.locator('.q-btn').first().click();
  await expect.poll(async () => (await readTree(page)).map((r) => r.title)).not.toContain('Chapter 1');
  const tree = await checkEachRowUnderThePointer();
  expect(tree.map((r) => r.title).slice(0, 4)).toEqual(['Manuscript', 'Act 1', 'Act 2', 'Act 3']);
});

// a row's tooltip is made once the pointer is on the row: one that comes straight onto the title
// still gets the title's tooltip, and leaving takes it away
it.each([
  ['from outside the tree', null, 'Act 2'],
  ['from the title of the row above', 'Act 2', 'Act 3'],
])('shows a title under the pointer whole, the pointer coming %s', async (_, from, to) => {
  const title = (text: string) => page.locator('#files .file-title', { hasText: text });
  const centre = async (text: string) => {
    const box = (await title(text).boundingBox())!;
    return [box.x + box.width / 2, box.y + box.height / 2] as const;
  };
  const tooltip = (text: string) => page.locator('.q-tooltip', { hasText: text });
  await page.mouse.move(700, 700);
  if (from) {
    await page.mouse.move(...(await centre(from)));
    await tooltip(from).waitFor();
  }
  await page.mouse.move(...(await centre(to)));
  await tooltip(to).waitFor();
  await page.mouse.move(700, 700);
  await tooltip(to).waitFor({ state: 'detached' });
});

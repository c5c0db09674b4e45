// A page of megabytes: the editor says it is opening it while it reads the page in pieces, then
// shows all of it, and the writer's words typed at its end are saved with the whole page.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { newWriter, openCloudProject, openSignedIn, savesHolding, selectPage, storeCloudProject } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const LINE = 'the harbour light turned over grey water while gulls waited on salt rails '.repeat(9);
// about 2 MB of paragraphs between a first and a last one the test looks for
const LONG_PAGE = ['<p>the long page begins here</p>', ...Array.from({ length: 3000 }, () => `<p>${LINE}</p>`), '<p>the long page ends here</p>'].join('');

/**
 * Counts each time the editor's "Opening…" line comes into the page, and keeps what the page is
 * like while it shows: whether the editor's element is editable to the engine (turning a page of
 * megabytes editable again lays out all of it in one task) and whether anything in the line is
 * animated (each frame of an animation costs the engine something for every block of the page).
 */
async function watchOpenings(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen = { openings: 0, shown: false, editable: [] as string[], animated: 0 };
    (window as unknown as { openingSeen: typeof seen }).openingSeen = seen;
    new MutationObserver(() => {
      const line = [...document.querySelectorAll('.page-opening')].find((el) => el.textContent?.includes('Opening…'));
      if (line && !seen.shown) seen.openings++;
      seen.shown = !!line;
      if (!line) return;
      const editable = document.querySelector('.tiptap')?.getAttribute('contenteditable');
      if (editable && !seen.editable.includes(editable)) seen.editable.push(editable);
      seen.animated = Math.max(seen.animated, line.getAnimations({ subtree: true }).length);
    }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  });
}
const openingSeen = (page: Page) =>
  page.evaluate(() => (window as unknown as { openingSeen: { openings: number; editable: string[]; animated: number } }).openingSeen);
const lastBlock = (page: Page) => page.evaluate(() => document.querySelector('.tiptap')?.lastElementChild?.textContent ?? '');
const firstBlock = (page: Page) => page.evaluate(() => document.querySelector('.tiptap')?.firstElementChild?.textContent ?? '');

describe('a page of megabytes', () => {
  it('shows "Opening…" while it is read, without turning the page read-only or animating anything, then all of it, and saves what is typed at its end with the rest', async () => {
    const writer = await newWriter(harness);
    await storeCloudProject(
      harness,
      writer.idToken,
      'Long Harbour',
      [
        { id: crypto.randomUUID(), title: 'Chapter 1', content: LONG_PAGE, order: 0, parentId: null, expanded: false },
        { id: crypto.randomUUID(), title: 'Notes', content: '<p>a short page</p>', order: 1, parentId: null, expanded: false },
      ],
      {},
    );
    const { page } = await openSignedIn(harness, { writer });
    await watchOpenings(page);

    // the project opens at its long first page
    await openCloudProject(page, 'Long Harbour');
    await expect.poll(() => lastBlock(page), { timeout: 60_000 }).toBe('the long page ends here');
    expect(await firstBlock(page)).toBe('the long page begins here');
    // the last step's blocks show a frame before "Opening…" goes
    await expect.poll(() => page.locator('.page-opening').count()).toBe(0);

    // and again when the writer comes back to it from another page
    await selectPage(page, 'Notes');
    await selectPage(page, 'Chapter 1');
    await expect.poll(() => lastBlock(page), { timeout: 60_000 }).toBe('the long page ends here');
    const seen = await openingSeen(page);
    expect(seen.openings).toBe(2);
    expect(seen.editable).toEqual(['true']);
    expect(seen.animated).toBe(0);

    // at the end of the last line
    await page.locator('.tiptap > p').last().click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Then the lamp went out.');
    await expect.poll(() => lastBlock(page)).toBe('the long page ends here Then the lamp went out.');
    await expect.poll(async () => (await savesHolding(harness, 'Then the lamp went out.')).length, { timeout: 30_000 }).toBeGreaterThan(0);
    const [saved] = await savesHolding(harness, 'Then the lamp went out.');
    expect(saved).toContain('the long page begins here');
    // every line of it (the editor drops the white space that ends a paragraph)
    expect(saved.split(LINE.trim()).length - 1).toBe(3000);
  }, 300_000);
});

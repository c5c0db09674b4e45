// The AI panel's view switch in windows from 768 px up: every entry lies inside the panel and
// answers a click.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, openSignedIn, selectPage } from '../lib/writer.ts';

let harness: Harness;
let page: Page;
beforeAll(async () => {
  harness = await startHarness();
  ({ page } = await openSignedIn(harness));
  await page.setViewportSize({ width: 1024, height: 768 });
  await createProject(page, { name: 'Panel Edges', template: 'Fiction' });
  await selectPage(page, 'Chapter 1');
});
afterAll(async () => {
  await harness?.stop();
});

// widest first: the side panels do not grow back when the window widens again
const WINDOWS = [
  { width: 1024, height: 768 },
  { width: 900, height: 700 },
  { width: 768, height: 640 },
];

async function resizeTo(width: number, height: number) {
  await page.setViewportSize({ width, height });
  // the panels are re-clamped a moment after the resize
  await page.waitForTimeout(400);
}

it.each(WINDOWS)('shows every view of the AI panel inside the panel and switches to it at $width px', async ({ width, height }) => {
  await resizeTo(width, height);
  const entries = page.locator('#aiSwitch .q-btn');
  const count = await entries.count();
  expect(count).toBe(5);
  for (let i = 0; i < count; i++) {
    const seen = await entries.nth(i).evaluate((button) => {
      const panel = document.querySelector('#rightPanel')!.getBoundingClientRect();
      const r = button.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      return {
        label: (button as HTMLElement).innerText.trim(),
        inside: r.left >= panel.left && r.right <= panel.right && r.top >= panel.top && r.bottom <= panel.bottom,
        onTop: button.contains(document.elementFromPoint(x, y)),
        x,
        y,
        box: [r.left, r.right, panel.left, panel.right].map(Math.round),
      };
    });
    expect(seen, JSON.stringify(seen)).toMatchObject({ inside: true, onTop: true });
    await page.mouse.click(seen.x, seen.y);
    await expect.poll(() => entries.nth(i).getAttribute('aria-pressed')).toBe('true');
  }
  await entries.first().click();
});

it('keeps the Suggest view, its picker row and its run button inside the panel at 768 px', async () => {
  await resizeTo(768, 640);
  await page.locator('#aiSwitch .q-btn', { hasText: 'Suggest' }).click();
  const view = page.locator('#rightPanel .suggest-view');
  await view.locator('.run-button').waitFor();
  const outside = await view.evaluate((root) => {
    const panel = document.querySelector('#rightPanel')!.getBoundingClientRect();
    return [...root.querySelectorAll<HTMLElement>('.q-btn, .prompt-picker, .q-field')]
      .filter((el) => el.offsetParent !== null)
      .map((el) => ({ what: el.innerText.trim() || el.className, r: el.getBoundingClientRect() }))
      .filter(({ r }) => r.left < panel.left - 0.5 || r.right > panel.right + 0.5)
      .map(({ what, r }) => `${what}: ${Math.round(r.left)}–${Math.round(r.right)} in ${Math.round(panel.left)}–${Math.round(panel.right)}`);
  });
  expect(outside).toEqual([]);
});

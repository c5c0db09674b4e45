// The route table: the layout is chosen by the window width when the app starts and kept after
// resizing; any other address shows the 404 page, whose button goes home.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';

async function shown(page: Page) {
  await page.waitForSelector('[data-testid$="-layout"] [data-testid$="-page"]', { timeout: 30_000 });
  return page.evaluate(() => ({
    layout: document.querySelector('[data-testid$="-layout"]')!.getAttribute('data-testid'),
    page: document.querySelector('[data-testid$="-page"]')!.getAttribute('data-testid'),
  }));
}

describe('routing', () => {
  let harness: Harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    await harness?.stop();
  });

  it.each([
    [767, { layout: 'mobile-layout', page: 'mobile-page' }],
    [768, { layout: 'main-layout', page: 'main-page' }],
  ])('a window %i px wide at start gets %j', async (width, expected) => {
    const { page } = await harness.openApp();
    await page.setViewportSize({ width, height: 700 });
    await page.reload();
    expect(await shown(page)).toEqual(expected);
  });

  it('resizing a started window across the limit keeps its layout until the next start', async () => {
    const { page } = await harness.openApp();
    await page.setViewportSize({ width: 1024, height: 700 });
    await page.reload();
    expect((await shown(page)).layout).toBe('main-layout');
    await page.setViewportSize({ width: 600, height: 700 });
    await page.waitForTimeout(300);
    expect((await shown(page)).layout).toBe('main-layout');
    await page.reload();
    expect((await shown(page)).layout).toBe('mobile-layout');
  });

  it('an unknown address shows 404 and "Go Home" returns to the start page', async () => {
    const { page } = await harness.openApp({ hash: '/x' });
    await page.getByText('404', { exact: true }).waitFor({ timeout: 30_000 });
    expect(await page.getByText('Oops. Nothing here...').isVisible()).toBe(true);
    await page.getByRole('link', { name: 'Go Home' }).click();
    expect((await shown(page)).layout).toBe('main-layout');
    expect(new URL(page.url()).hash).toBe('#/');
  });

  it('navigation starts at the top of the page', async () => {
    const { page } = await harness.openApp({ hash: '/x' });
    await page.getByText('404', { exact: true }).waitFor({ timeout: 30_000 });
    await page.evaluate(() => {
      document.body.style.minHeight = '5000px';
      window.scrollTo(0, 1500);
    });
    await page.evaluate(() => {
      window.location.hash = '#/y/z';
    });
    await page.waitForFunction(() => window.scrollY === 0);
    expect(await page.evaluate(() => window.scrollY)).toBe(0);
  });
});

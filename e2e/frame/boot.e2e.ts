// The start of the page: the boot steps in their order, a step module that cannot be loaded is
// skipped, a step that throws leaves the page empty.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { newWriter, signIn } from '../lib/writer.ts';

const BOOT_ERROR = '[Quasar] boot error:';
const COLOURS_CHUNK = /\/assets\/colors-[^/]*\.js$/;

async function mounted(page: Page) {
  await page.waitForSelector('#q-app > *', { timeout: 30_000 });
}

const cssVar = (page: Page, name: string) => page.evaluate((n) => getComputedStyle(document.body).getPropertyValue(n).trim(), name);

describe('boot sequence', () => {
  let harness: Harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    await harness?.stop();
  });

  it('runs every step before mounting: the colours are set and the identity client signs the writer in', async () => {
    const { page, console, errors } = await harness.openApp();
    await mounted(page);
    expect({ brand: await cssVar(page, '--q-brand'), darkPage: await cssVar(page, '--q-dark-page') }).toEqual({ brand: '#4e5dd4', darkPage: '#212121' });
    await signIn(page, await newWriter(harness));
    // the backend client reads the writer's record with the token, at the compiled-in address
    await expect.poll(async () => (await harness.backend.log('User/UserInfo')).length).toBeGreaterThan(0);
    expect(console.filter((line) => line.includes(BOOT_ERROR))).toEqual([]);
    expect(errors).toEqual([]);
  });

  it('a step module that cannot be loaded is logged and skipped; the app still mounts', async () => {
    const browser = await harness.openBrowser();
    await browser.context.route(COLOURS_CHUNK, (route) => route.abort());
    const { page, waitForConsole } = await harness.openApp({ browser });
    await mounted(page);
    expect(await waitForConsole(BOOT_ERROR)).toMatch(/^error: /);
    expect(await cssVar(page, '--q-brand')).toBe('');
    // the steps after the missing one still ran: the identity client signs in
    await signIn(page, await newWriter(harness));
  });

  it('a step that throws is logged and nothing is mounted', async () => {
    const browser = await harness.openBrowser();
    // the colour step's module loads, and its step fails
    await browser.context.route(COLOURS_CHUNK, (route) =>
      route.fulfill({
        contentType: 'text/javascript',
        body: 'export const BRAND_COLORS = []; export default () => { throw new Error("the colours could not be set"); };',
      }),
    );
    const { page, waitForConsole } = await harness.openApp({ browser });
    expect(await waitForConsole(BOOT_ERROR)).toContain('the colours could not be set');
    // give a late mount the chance to show itself
    await page.waitForTimeout(500);
    expect(await page.evaluate(() => document.querySelector('#q-app')!.innerHTML)).toBe('');
  });
});

// The start of the page: the boot steps in their order, a step module that cannot be loaded is
// skipped, a step that throws leaves the page empty.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';

const BOOT_ERROR = '[Quasar] boot error:';

async function mounted(page: Page) {
  await page.waitForSelector('#q-app > *', { timeout: 30_000 });
}

describe('boot sequence', () => {
  let harness: Harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    await harness?.stop();
  });

  it('runs every step before mounting: catalogue, backend client, colours, identity, hub service', async () => {
    const { page, console, errors } = await harness.openApp();
    await mounted(page);
    const seen = await page.evaluate(() => {
      const hooks = window.__TOLVANE_TEST__!;
      const globals = hooks.app.config.globalProperties as unknown as Record<string, unknown> & {
        $t: (key: string) => string;
        $api: { defaults: { baseURL?: string; headers: { common: Record<string, unknown> } } };
      };
      const body = getComputedStyle(document.body);
      return {
        message: globals.$t('failed'),
        apiBase: globals.$api.defaults.baseURL,
        apiAuthorizationDefault: globals.$api.defaults.headers.common.Authorization ?? null,
        hasAxios: typeof globals.$axios === 'function',
        hasHub: typeof globals.$signalR === 'object' && globals.$signalR !== null,
        brand: body.getPropertyValue('--q-brand').trim(),
        darkPage: body.getPropertyValue('--q-dark-page').trim(),
        identity: hooks.identityAuth() !== null,
      };
    });
    expect(seen).toEqual({
      message: 'Action failed',
      apiBase: harness.settings.backendBaseUrl,
      apiAuthorizationDefault: null,
      hasAxios: true,
      hasHub: true,
      brand: '#4e5dd4',
      darkPage: '#212121',
      identity: true,
    });
    expect(console.filter((line) => line.includes(BOOT_ERROR))).toEqual([]);
    expect(errors).toEqual([]);
  });

  it('a step module that cannot be loaded is logged and skipped; the app still mounts', async () => {
    const browser = await harness.openBrowser();
    await browser.context.route(/\/assets\/colors-[^/]*\.js$/, (route) => route.abort());
    const { page, waitForConsole } = await harness.openApp({ browser });
    await mounted(page);
    expect(await waitForConsole(BOOT_ERROR)).toMatch(/^error: /);
    const brand = await page.evaluate(() => getComputedStyle(document.body).getPropertyValue('--q-brand').trim());
    expect(brand).toBe('');
    // the steps after the missing one still ran
    expect(await page.evaluate(() => window.__TOLVANE_TEST__!.identityAuth() !== null)).toBe(true);
  });

  it('a step that throws is logged and nothing is mounted', async () => {
    const browser = await harness.openBrowser();
    // the identity project refuses to start without its web API key
    await browser.context.addInitScript(() => {
      window.__TOLVANE_SETTINGS__!.firebase!.apiKey = '';
    });
    const { page, waitForConsole } = await harness.openApp({ browser });
    expect(await waitForConsole(BOOT_ERROR)).toContain('invalid-api-key');
    // give a late mount the chance to show itself
    await page.waitForTimeout(500);
    expect(await page.evaluate(() => document.querySelector('#q-app')!.innerHTML)).toBe('');
    // the hub step after the failing one never ran
    const hub = await page.evaluate(() => '$signalR' in window.__TOLVANE_TEST__!.app.config.globalProperties);
    expect(hub).toBe(false);
  });
});

// The stored theme choice "tolvane_darkMode": taken from the system at the first start, then
// switched by the toggle and restored on the next start.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, openCloudProject, openSignedIn } from '../lib/writer.ts';

async function theme(page: Page) {
  await page.waitForSelector('[data-testid$="-layout"]', { timeout: 30_000 });
  return page.evaluate(() => {
    return {
      stored: localStorage.getItem('tolvane_darkMode'),
      body: document.body.classList.contains('dark-mode') ? 'dark-mode' : document.body.classList.contains('day-mode') ? 'day-mode' : 'none',
      layout: document.querySelector('[data-testid$="-layout"]')!.classList.contains('dark-mode') ? 'dark-mode' : 'day-mode',
      // the component pack marks the body for its own dark style
      pack: document.body.classList.contains('body--dark'),
      primary: getComputedStyle(document.body).getPropertyValue('--q-primary').trim(),
    };
  });
}

describe('theme', () => {
  let harness: Harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    await harness?.stop();
  });

  it('first start follows a dark system preference, the toggle switches and the choice survives a restart', async () => {
    const { page, writer } = await openSignedIn(harness);
    await createProject(page, { name: 'Night Shift', importPrompts: false });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.evaluate(() => localStorage.removeItem('tolvane_darkMode'));
    await page.reload();
    expect(await theme(page)).toEqual({ stored: 'true', body: 'dark-mode', layout: 'dark-mode', pack: true, primary: '#656573' });

    // the writer's menu in the toolbar switches to the light theme
    await openCloudProject(page, 'Night Shift');
    await page.locator('.q-header').getByText(writer.email).click();
    await page.getByText('Light Mode', { exact: true }).click();
    expect(await theme(page)).toEqual({ stored: 'false', body: 'day-mode', layout: 'day-mode', pack: false, primary: '#7e7e8e' });

    // the stored choice wins over the system preference on the next start
    await page.reload();
    expect(await theme(page)).toEqual({ stored: 'false', body: 'day-mode', layout: 'day-mode', pack: false, primary: '#7e7e8e' });
  });

  it('an unreadable stored value is logged and the page keeps the pack\'s dark start without a body class', async () => {
    const { page, waitForConsole } = await harness.openApp({ browser: await harness.openBrowser() });
    await page.waitForSelector('[data-testid$="-layout"]', { timeout: 30_000 });
    await page.evaluate(() => localStorage.setItem('tolvane_darkMode', 'dark please'));
    await page.reload();
    await waitForConsole('[Theme]');
    const seen = await theme(page);
    expect(seen).toMatchObject({ stored: 'dark please', body: 'none', pack: true });
  });
});

// When the cloud cannot list the writer's projects, the error dialog is all the page shows, and
// "Restart" is its only way out.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../lib/harness.ts';
import { dialog, newWriter, signIn } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

describe('the error dialog', () => {
  it('replaces the project selection and restarts the page', async () => {
    const writer = await newWriter(harness);
    const { page } = await harness.openApp({ browser: await harness.openBrowser() });
    await harness.backend.script('Project/Projects', { status: 503, body: 'offline' });
    await signIn(page, writer);

    const error = dialog(page, 'Error Occured :(');
    await error.waitFor();
    await error.getByText('Apologies, an unexpected error occured. Tolvane cloud may be offline.').waitFor();
    // persistent: Escape and a click beside it leave it open
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    expect(await error.isVisible()).toBe(true);
    expect(await page.locator('.q-dialog').count()).toBe(1);

    const reloaded = page.waitForEvent('load');
    await error.getByRole('button', { name: 'Restart' }).click();
    await reloaded;
    // the cloud answers again: the writer is taken on to create a first project
    await page.getByLabel('Enter Project Name...').waitFor({ timeout: 60_000 });
    expect(await error.count()).toBe(0);
  });
});

// Sharing a prompt to the hub from the prompt editor: the sync account's credentials asked for
// once, the first share creating the item on the content server and the next one updating it.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { changeCloudSettings, createProject, dialog, notification, openCloudProject, openSignedIn } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const settings = (page: Page) => page.locator('.app-settings');
const card = (page: Page, title: string) =>
  settings(page).locator('.prompt-settings-item').filter({ has: page.locator('.prompt-settings-title', { hasText: new RegExp(`^${title}$`) }) });

/** The shared prompts with this prompt id, read back from the content server. */
async function sharedOnServer(promptId: string): Promise<{ id: number; name: string; created_by: string; data: Record<string, unknown> }[]> {
  const query = new URLSearchParams({ 'filter[promptId][_eq]': promptId });
  const answer = await fetch(`${harness.settings.contentServerBaseUrl}/items/Prompts?${query}`);
  return ((await answer.json()) as { data: never[] }).data;
}

it('shares a prompt with the sync account, then updates the same item on the hub', async () => {
  const { page, writer, console: consoleLines } = await openSignedIn(harness);
  await createProject(page, { name: 'Tidewater', template: 'Fiction', importPrompts: false });
  await expect.poll(async () => (await harness.backend.log('Project/Projects')).some((r) => r.method === 'POST'), { timeout: 15000 }).toBe(true);
  await changeCloudSettings(harness, writer, 'Tidewater', (s) => {
    s.models = [{ id: 'gpt_direct', name: 'GPT direct', modelName: 'gpt-4o-mini', type: 'cloud', enabled: true, downloaded: true, args: { apiCallType: 'chat', inferenceEngine: 'openai' } }];
    s.prompts = [
      { id: 'slack-water', enabled: true, title: 'Slack Water', modelId: 'gpt_direct', promptType: 'general', userPrompt: 'Describe slack water.', systemPrompt: '', category: 'Text', folder: '', parameters: [], settings: {} },
    ];
  });
  await page.reload();
  await openCloudProject(page, 'Tidewater');
  await page.locator('#settingsButton').click();
  const prompt = card(page, 'Slack Water');
  await prompt.getByRole('button', { name: 'Settings' }).click();
  await prompt.getByRole('tab', { name: 'Advanced' }).click();

  // no credentials yet: the cog asks for them, and only then is "Share" offered
  await expect(prompt.getByRole('button', { name: 'Share' }).count()).resolves.toBe(0);
  const password = process.env.TOLVANE_CONTENT_SYNC_PASSWORD ?? 'tolvane-dev-sync';
  await prompt.getByRole('button', { name: 'Configure sync credentials' }).click();
  const askEmail = dialog(page, 'Enter email for the account with permission to sync to Tolvane Hub');
  await askEmail.locator('input').fill(harness.standIns.content.syncEmail);
  await askEmail.getByRole('button', { name: 'OK' }).click();
  const askPassword = dialog(page, 'Enter password for the sync account');
  await askPassword.locator('input[type="password"]').fill(password);
  await askPassword.getByRole('button', { name: 'OK' }).click();
  await notification(page, 'Sync credentials configured').waitFor();

  await prompt.getByRole('button', { name: 'Share' }).click();
  await notification(page, 'Prompt shared successfully to Tolvane Hub').waitFor();
  const first = await sharedOnServer('[model]_Slack Water');
  expect(first).toHaveLength(1);
  expect(first[0]).toMatchObject({ name: 'Slack Water', created_by: writer.uid, data: { title: 'Slack Water', modelId: '[model]', userPrompt: 'Describe slack water.' } });

  await prompt.getByRole('tab', { name: 'General' }).click();
  await prompt.getByLabel('Usage Guide / Tips').fill('Best at the turn of the tide.');
  await prompt.getByRole('tab', { name: 'Advanced' }).click();
  await prompt.getByRole('button', { name: 'Share' }).click();
  await notification(page, 'Prompt updated successfully in Tolvane Hub').waitFor();
  const second = await sharedOnServer('[model]_Slack Water');
  expect(second.map((item) => item.id)).toEqual([first[0].id]);
  expect(second[0].data).toMatchObject({ guide: 'Best at the turn of the tide.' });

  // the password stays in the page's memory: not in its storage, its saves or its console
  const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
  expect(storage).not.toContain(password);
  expect((await harness.backend.log()).filter((r) => r.body.includes(password))).toEqual([]);
  expect(consoleLines.filter((line) => line.includes(password))).toEqual([]);
});

// The settings dialog as a writer uses it: opened from the left panel or at a section from a menu,
// and the provider keys, which the prompt runs then send to the provider and nowhere else.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { changeCloudSettings, createProject, dialog, openCloudProject, openSignedIn, selectPage } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const settings = (page: Page) => page.locator('.app-settings');
const tab = (page: Page, label: string) => settings(page).getByRole('tab', { name: label });
const selectedTab = (page: Page) => settings(page).locator('[role="tab"][aria-selected="true"]').innerText();

async function openSettings(page: Page) {
  await page.locator('#settingsButton').click();
  await settings(page).waitFor();
}

async function closeSettings(page: Page) {
  await settings(page).getByRole('button', { name: 'Close' }).click();
  await settings(page).waitFor({ state: 'detached' });
}

it('opens on the prompts tab from the left panel and at the asked section from a menu', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Quayside', template: 'Fiction', importPrompts: false });

  await openSettings(page);
  await expect(settings(page).locator('.text-h6').innerText()).resolves.toBe('Project Settings');
  await expect(selectedTab(page)).resolves.toMatch(/Promps/i);
  // the project has no models yet: the banner and the hub, no "Add prompt"
  await settings(page).getByText('You have not added any AI models yet. Visit Tolvane Hub to get started!').waitFor();
  await expect(settings(page).getByRole('button', { name: 'Add prompt' }).count()).resolves.toBe(0);
  await tab(page, 'API Keys').click();
  await settings(page).getByLabel('OpenAI API Key', { exact: true }).waitFor();
  await closeSettings(page);

  // the page's "State" list offers "Edit...", which opens the "Other" tab
  await selectPage(page, 'Chapter 1');
  await page.locator('#rightPanel .right-panel-tabs .q-tab:has(.mdi-file-cog-outline)').click();
  await page.locator('#rightPanel .file-metadata').getByLabel('State').click();
  await page.locator('.q-menu .q-item', { hasText: 'Edit...' }).click();
  await settings(page).waitFor();
  await expect(selectedTab(page)).resolves.toMatch(/Other/i);
  await closeSettings(page);

  // a new opening from the left panel starts from the prompts tab again
  await openSettings(page);
  await expect(selectedTab(page)).resolves.toMatch(/Promps/i);
});

it('sends a key entered in the settings to the provider and keeps it out of storage, saves and the console', async () => {
  const { page, writer, console: consoleLines } = await openSignedIn(harness);
  await createProject(page, { name: 'Pierhead', template: 'Fiction', importPrompts: false });
  await expect.poll(async () => (await harness.backend.log('Project/Projects')).some((r) => r.method === 'POST'), { timeout: 15000 }).toBe(true);
  await changeCloudSettings(harness, writer, 'Pierhead', (s) => {
    s.models = [
      {
        id: 'gpt_direct',
        name: 'GPT direct',
        modelName: 'gpt-4o-mini',
        type: 'cloud',
        enabled: true,
        downloaded: true,
        args: { apiCallType: 'chat', inferenceEngine: 'openai' },
        contextSize: 32768,
        defaultTemperature: 0.7,
        defaultMaxTokens: 200,
      },
    ];
    s.prompts = [
      {
        id: 'harbour-dusk',
        enabled: true,
        title: 'Harbour at dusk',
        modelId: 'gpt_direct',
        promptType: 'general',
        userPrompt: 'Describe the harbour at dusk.',
        systemPrompt: '',
        category: 'Text',
        folder: '',
        parameters: [],
        settings: {},
      },
    ];
  });
  await page.reload();
  await openCloudProject(page, 'Pierhead');

  const key = `sk-writer-${Date.now()}-secret`;
  await openSettings(page);
  await tab(page, 'API Keys').click();
  const field = settings(page).getByLabel('OpenAI API Key', { exact: true });
  await field.fill(key);
  await expect(field.getAttribute('type')).resolves.toBe('password');
  await closeSettings(page);
  // opened again, the field is empty and says a key is stored
  await openSettings(page);
  await tab(page, 'API Keys').click();
  await expect(settings(page).getByLabel('OpenAI API Key', { exact: true }).inputValue()).resolves.toBe('');
  await expect(settings(page).getByLabel('OpenAI API Key', { exact: true }).getAttribute('placeholder')).resolves.toMatch(/stored/);
  await expect(settings(page).innerText()).resolves.not.toContain(key);
  await closeSettings(page);

  harness.standIns.providers.script('openai', { text: 'Lamps came on along the quay.' });
  await page.keyboard.press('Alt+KeyP');
  const selector = dialog(page, 'Prompt selector (ALT + P)');
  await selector.locator('.category-button', { hasText: 'Text' }).click();
  await selector.locator('.prompt-entry', { hasText: 'Harbour at dusk' }).click();
  await dialog(page, 'Harbour at dusk').getByRole('button', { name: 'Run Prompt' }).click();
  await page.locator('#rightPanel').getByText('Lamps came on along the quay.').waitFor({ timeout: 30_000 });

  const sent = harness.standIns.providers.requests('openai').filter((r) => r.method === 'POST');
  expect(sent.map((r) => r.headers.authorization)).toEqual([`Bearer ${key}`]);
  // nowhere else: the page's storage, what the backend received, the console
  const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
  expect(storage).not.toContain(key);
  const backendBodies = (await harness.backend.log()).map((r) => JSON.stringify(r));
  expect(backendBodies.filter((b) => b.includes(key))).toEqual([]);
  expect(consoleLines.filter((line) => line.includes(key))).toEqual([]);
});

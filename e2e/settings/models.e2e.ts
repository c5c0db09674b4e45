// Models the writer names in the settings' model list: an Ollama model pulled from the local
// server with its progress shown, an LM Studio model from the server's list, an OpenRouter
// model found by search.
import { afterAll, beforeAll, beforeEach, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { captionsShown, createProject, dialog, notification, openSignedIn, recordCaptions } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});
// each test, and its retry, counts only its own requests
beforeEach(async () => {
  harness.standIns.providers.reset();
  await harness.backend.reset();
});

const settings = (page: Page) => page.locator('.app-settings');
const modelNames = (page: Page) => settings(page).locator('.model-settings-item .model-name').allInnerTexts();

async function openModels(page: Page, project: string) {
  await createProject(page, { name: project, template: 'Fiction', importPrompts: false });
  await page.locator('#settingsButton').click();
  await settings(page).getByRole('tab', { name: 'Models' }).click();
}

async function confirmImport(page: Page, name: string) {
  await dialog(page, `Do you want to import ${name}?`).getByRole('button', { name: 'OK' }).click();
}

const ollamaTags = async () =>
  ((await (await fetch(`${harness.standIns.providers.ollamaUrl}/api/tags`)).json()) as { models: { name: string }[] }).models.map((m) => m.name);

it('pulls a named Ollama model with its progress shown and lists it; a pull that breaks adds nothing', async () => {
  const { page } = await openSignedIn(harness);
  await openModels(page, 'Lighthouse');

  // the parts come slowly enough to be seen one by one; each shows a moment only, so every caption
  // the download's notification shows is recorded as it comes
  harness.standIns.providers.script('ollama-pull', { pieceDelayMs: 300 });
  await recordCaptions(page, 'Downloading model phi3:mini');
  await settings(page).getByRole('button', { name: 'Add Custom Ollama Model' }).click();
  await dialog(page, 'Add Ollama Model').getByLabel('Ollama Model Name').fill('phi3:mini');
  await dialog(page, 'Add Ollama Model').getByRole('button', { name: 'Download & Add' }).click();
  await confirmImport(page, 'Ollama Template');
  await notification(page, 'Model downloaded').waitFor({ timeout: 15_000 });
  expect(await captionsShown(page)).toContainEqual(expect.stringMatching(/^50%/));
  await expect.poll(() => modelNames(page)).toEqual(['phi3:mini']);
  expect(await ollamaTags()).toContain('phi3:mini');

  // the server breaks off the stream before "success": the writer is told and no model is added
  harness.standIns.providers.script('ollama-pull', { breakAfter: 3 });
  await settings(page).getByRole('button', { name: 'Add Custom Ollama Model' }).click();
  await dialog(page, 'Add Ollama Model').getByLabel('Ollama Model Name').fill('gemma2:2b');
  await dialog(page, 'Add Ollama Model').getByRole('button', { name: 'Download & Add' }).click();
  await confirmImport(page, 'Ollama Template');
  await notification(page, 'Model download failed').waitFor({ timeout: 15_000 });
  expect(await modelNames(page)).toEqual(['phi3:mini']);
  expect(await ollamaTags()).not.toContain('gemma2:2b');
});

it('adds a model listed by the LM Studio server and one found in the cloud model search', async () => {
  const { page } = await openSignedIn(harness);
  await openModels(page, 'Breakwater');

  await settings(page).getByRole('button', { name: 'Add Custom LM Studio Model' }).click();
  const lmStudio = dialog(page, 'Add LM Studio Model');
  await lmStudio.locator('.lmstudio-status', { hasText: 'Running' }).waitFor();
  await lmStudio.getByLabel('LM Studio Model Name').click();
  await page.locator('.q-menu .q-item', { hasText: 'lmstudio-community/Meta-Llama-3.1-8B-Instruct-GGUF' }).click();
  await expect(lmStudio.getByLabel('Model Visible Name').inputValue()).resolves.toBe('lmstudio-community/Meta-Llama-3.1-8B-Instruct-GGUF');
  await lmStudio.getByLabel('Model Visible Name').fill('Llama in LM Studio');
  await lmStudio.getByRole('button', { name: 'Add Model' }).click();
  await confirmImport(page, 'LM Studio Template');
  await expect.poll(() => modelNames(page)).toEqual(['Llama in LM Studio']);

  // a port where nothing answers says so
  await settings(page).getByRole('button', { name: 'Add Custom LM Studio Model' }).click();
  await lmStudio.getByLabel('LM Studio Server Port').fill('1');
  await lmStudio.getByRole('button', { name: 'Connect' }).click();
  await lmStudio.locator('.lmstudio-status', { hasText: 'Error or not running' }).waitFor();
  await lmStudio.getByRole('button', { name: 'Cancel' }).click();

  await settings(page).getByRole('button', { name: 'Add cloud model' }).click();
  const cloud = dialog(page, 'Add Cloud Model');
  await cloud.getByLabel('Search Model').fill('no');
  await cloud.getByLabel('Search Model').fill('nemo');
  await cloud.locator('.q-item', { hasText: 'Mistral: Mistral Nemo' }).getByRole('button', { name: 'Import' }).click();
  await confirmImport(page, 'OpenRouter Template');
  await expect.poll(() => modelNames(page)).toEqual(['Llama in LM Studio', 'Mistral: Mistral Nemo']);
  // "no" was too short to ask for; "nemo" was asked for once
  const searches = (await harness.backend.log('Model/OpenRouterModels')).map((r) => r.query);
  expect(searches).toEqual([{ name: 'nemo', take: '100' }]);
});

// The create-prompt wizard as a writer walks it: opened from the settings dialog, a name, the
// instructions refined by the project's refiner prompt on the cloud model, a new category, and
// then the new prompt found in the prompt selector and run on a paragraph.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { CLOUD_WRITER_MODEL, dialog, editor, notifications, openStoredProject } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const STREAM = 'Prompt/ChatPromptStream';
const PARAGRAPH = 'The gulls wheel over the harbour.';
const model = CLOUD_WRITER_MODEL;

const refiner = {
  id: 'sharpen',
  enabled: true,
  title: 'Sharpen Prompt',
  modelId: model.id,
  promptType: 'general',
  tabId: 1,
  overrideSystemPrompt: true,
  systemPrompt: 'You improve instructions written for AI models.',
  userPrompt: 'Improve these instructions:\n\n$textOrSelection',
  parameters: [],
  settings: {},
};

const wizard = (page: Page) => page.locator('.add-prompt-dialog');
const step = (page: Page, title: string) => wizard(page).locator('.q-stepper__tab', { hasText: title });

async function openHarbour(email: string): Promise<Page> {
  const files = [{ id: randomUUID(), title: 'Chapter 1', content: `<p>${PARAGRAPH}</p>`, order: 0, parentId: null, expanded: true }];
  return openStoredProject(harness, email, 'Harbour', files, {
    models: [model],
    prompts: [refiner],
    predefinedPromptInstances: [{ promptType: 'Prompt Refiner', promptId: 'sharpen' }],
  });
}

async function replaceCode(page: Page, field: string, text: string) {
  const content = wizard(page).locator(`${field} .cm-content`);
  await content.click();
  await page.keyboard.press('Control+A');
  await page.keyboard.type(text);
}

it('walks the wizard with an AI refinement, then finds and runs the new prompt', async () => {
  const page = await openHarbour('wizard@example.com');
  await page.locator('#settingsButton').click();
  await page.locator('.app-settings').getByRole('button', { name: 'Add prompt' }).click();

  // step 1: the name, with its checks
  await wizard(page).getByText('Create New Prompt').waitFor();
  const name = wizard(page).getByLabel('Prompt Name');
  await expect(name.inputValue()).resolves.toBe('New Prompt');
  const next = wizard(page).getByRole('button', { name: 'Continue' });
  await name.fill('');
  await wizard(page).getByText('Prompt name is required').waitFor();
  await expect(next.isDisabled()).resolves.toBe(true);
  await name.fill('G');
  await expect(next.isDisabled()).resolves.toBe(true);
  await name.fill('Gull Voice');
  await next.click();

  // step 2: the model, and the instructions refined by the refiner prompt
  await wizard(page).locator('.wizard-model', { hasText: 'Default AI model:' }).getByText(model.name).waitFor();
  await replaceCode(page, '.wizard-system-prompt', 'make it sound like a gull');
  const refined = 'Rewrite the text in the voice of a seagull.';
  await harness.backend.script(STREAM, { text: `"${refined}"`, chunkSize: 5, chunkDelayMs: 80 });
  await wizard(page).getByRole('button', { name: 'Refine system prompt' }).click();
  await page.locator('.wizard-refine-menu .q-item', { hasText: `Sharpen Prompt (${model.name})` }).click();
  const card = wizard(page).locator('.wizard-refinement');
  await card.locator('.prompt-result-body', { hasText: 'seagull' }).waitFor();
  await card.locator('> .row .q-spinner').waitFor({ state: 'detached' });
  const [asked] = await harness.backend.log(STREAM);
  expect(asked.body).toContain('make it sound like a gull');
  expect(asked.body).toContain('Improve these instructions');
  // nothing changes until the writer inserts the answer, which comes in without its quotes
  await expect(wizard(page).locator('.wizard-system-prompt').innerText()).resolves.toContain('make it sound like a gull');
  await card.locator('.prompt-result-insert').click();
  await expect.poll(() => wizard(page).locator('.wizard-system-prompt .cm-content').innerText()).toBe(refined);
  await next.click();

  // step 3: a category typed in is added to the list
  await step(page, 'Metadata').waitFor();
  await wizard(page).getByText('Almost finished!').waitFor();
  const category = wizard(page).getByLabel('Category (optional)');
  await category.click();
  await category.fill('Birds');
  await category.press('Enter');
  await wizard(page).getByText('Almost finished!').click();
  await expect.poll(() => category.inputValue()).toBe('Birds');
  await wizard(page).getByRole('button', { name: 'Create Prompt' }).click();
  await wizard(page).waitFor({ state: 'detached' });

  // the settings list holds it; the prompt selector offers it under its new category
  await page.locator('.app-settings .prompt-settings-title', { hasText: 'Gull Voice' }).waitFor();
  await page.locator('.app-settings').getByRole('button', { name: 'Close' }).first().click();
  await page.locator('.app-settings').waitFor({ state: 'detached' });

  await editor(page).locator('p', { hasText: PARAGRAPH }).click({ clickCount: 3 });
  await page.keyboard.press('Alt+KeyP');
  const selector = dialog(page, 'Prompt selector (ALT + P)');
  await selector.locator('.category-button', { hasText: 'Birds' }).click();
  await selector.locator('.prompt-entry', { hasText: 'Gull Voice' }).click();
  const answer = 'Kee-yah! The gulls wheel over the harbour!';
  await harness.backend.script(STREAM, { text: answer });
  await dialog(page, 'Gull Voice prompt').getByRole('button', { name: 'Run Prompt' }).click();

  const result = page.locator('#rightPanel .prompts-tab-result').last();
  await result.getByText('Kee-yah!', { exact: false }).waitFor({ timeout: 20_000 });
  const sent = (await harness.backend.log(STREAM)).at(-1)!;
  expect(sent.body).toContain(refined);
  expect(sent.body).toContain(PARAGRAPH);
  expect(await notifications(page)).not.toContain('An error occurred while prompting');
});

it('saves the prompt selector\'s own instructions as a prompt through the wizard', async () => {
  const page = await openHarbour('adhoc@example.com');
  await page.keyboard.press('Alt+KeyP');
  const selector = dialog(page, 'Prompt selector (ALT + P)');
  await selector.getByLabel('Instructions for AI').fill('Turn the text into a limerick.');
  await selector.locator('.adhoc-run .q-btn-dropdown__arrow-container').click();
  await page.locator('.q-menu .q-item', { hasText: 'Save as Prompt' }).click();

  await wizard(page).getByText('Create New Prompt').waitFor();
  await expect(wizard(page).getByLabel('Prompt Name').inputValue()).resolves.toBe('New Prompt');
  await wizard(page).getByLabel('Prompt Name').fill('Limerick');
  await wizard(page).getByRole('button', { name: 'Continue' }).click();
  await expect.poll(() => wizard(page).locator('.wizard-system-prompt .cm-content').innerText()).toBe('Turn the text into a limerick.');
  await wizard(page).getByRole('button', { name: 'Continue' }).click();
  await wizard(page).getByRole('button', { name: 'Create Prompt' }).click();
  await wizard(page).waitFor({ state: 'detached' });

  await page.locator('#settingsButton').click();
  await page.locator('.app-settings .prompt-settings-title', { hasText: 'Limerick' }).waitFor();
});

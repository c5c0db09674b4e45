// The lists of the "Other" tab as a writer keeps them: a status renamed, added and deleted shows
// on the page that wears it, and a renamed category shows in the prompt that was filed under it,
// in the settings and in the prompt selector, whose menu opens that prompt's own settings.
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { CLOUD_WRITER_MODEL, editor, notification, openStoredProject, savesHolding } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const settings = (page: Page) => page.locator('.app-settings');
const section = (page: Page, label: string) =>
  settings(page).locator('.settings-section').filter({ has: page.locator('.q-item__label', { hasText: new RegExp(`^${label}$`) }) });

const nameInputs = (list: Locator) => list.locator('.values-edit-row input[aria-label="name"]');
const names = (list: Locator) => nameInputs(list).evaluateAll((inputs) => inputs.map((i) => (i as HTMLInputElement).value));

async function rename(list: Locator, from: string, to: string) {
  const index = (await names(list)).indexOf(from);
  if (index < 0) throw new Error(`no entry "${from}"`);
  const field = nameInputs(list).nth(index);
  await field.fill(to);
  await field.press('Enter');
}

async function openOtherTab(page: Page) {
  await page.locator('#settingsButton').click();
  await settings(page).getByRole('tab', { name: 'Other' }).click();
}

async function closeSettings(page: Page) {
  await settings(page).getByRole('button', { name: 'Close' }).first().click();
  await settings(page).waitFor({ state: 'detached' });
}

it('renames, adds and deletes statuses and categories and sees them where they are used', async () => {
  const files = [{ id: randomUUID(), title: 'Chapter 1', content: '<p>The tide turned.</p>', order: 0, parentId: null, state: { label: 'First Draft', color: 'black' } }];
  const page = await openStoredProject(harness, 'lists@example.com', 'Saltmarsh', files, {
    models: [CLOUD_WRITER_MODEL],
    prompts: [{ id: 'tighten', enabled: true, title: 'Tighten', modelId: CLOUD_WRITER_MODEL.id, promptType: 'selection', category: 'Text', userPrompt: '$selection', parameters: [], settings: {} }],
    promptCategories: [{ label: 'Text', color: 'blue' }],
  });

  await openOtherTab(page);
  const statuses = section(page, 'Statuses');
  await statuses.locator('.q-expansion-item__container > .q-item').click();
  await expect.poll(() => names(statuses)).toEqual(['To do', 'First Draft', 'Revised Draft', 'Final Draft', 'Done']);

  await rename(statuses, 'First Draft', 'Sketch');
  await statuses.getByRole('button', { name: 'Add' }).click();
  await expect.poll(() => names(statuses)).toEqual(['To do', 'Sketch', 'Revised Draft', 'Final Draft', 'Done', 'New Label']);
  await rename(statuses, 'New Label', 'Polished');
  // a second "Done" is refused and the old name comes back
  await rename(statuses, 'Polished', 'done');
  await notification(page, 'The name was not changed: "done" is already in the list.').waitFor();
  await statuses.locator('.values-edit-row').nth(0).getByRole('button', { name: 'Delete' }).click();
  await expect.poll(() => names(statuses)).toEqual(['Sketch', 'Revised Draft', 'Final Draft', 'Done', 'Polished']);

  const categories = section(page, 'Prompt Categories');
  await categories.locator('.q-expansion-item__container > .q-item').click();
  await rename(categories, 'Text', 'Prose');
  await expect.poll(() => names(categories)).toEqual(['Prose']);

  // the prompt filed under the old category now sits under the new name
  await settings(page).getByRole('tab', { name: 'Promps' }).click();
  const card = settings(page).locator('.prompt-settings-item', { hasText: 'Tighten' });
  await expect.poll(() => card.locator('.prompt-label-select').first().locator('input').inputValue()).toBe('Prose');
  await closeSettings(page);

  // the page wears the renamed status, and the list offers the new one and no longer the deleted one
  await page.locator('#rightPanel .right-panel-tabs .q-tab:has(.mdi-file-cog-outline)').click();
  const state = page.locator('#rightPanel .file-metadata').getByLabel('State');
  await expect.poll(() => page.locator('#rightPanel .file-metadata .q-select').first().innerText()).toContain('Sketch');
  await state.click();
  await expect
    .poll(() => page.locator('.q-menu .q-item').allInnerTexts())
    .toEqual(['Sketch', 'Revised Draft', 'Final Draft', 'Done', 'Polished', 'Edit...']);
  await page.keyboard.press('Escape');

  // and the renamed status is saved with the page
  // the prompt selector files the prompt under the renamed category, and its menu opens the prompt's own settings
  await editor(page).getByText('The tide turned.').click({ clickCount: 3 });
  await page.locator('.bubble-menu .q-btn:has(.mdi-creation-outline)').click();
  const selector = page.locator('.ai-menu-popup', { has: page.locator('#promptSelectorCategories') });
  await selector.locator('.category-button', { hasText: 'Prose' }).click();
  await selector.locator('.prompt-selector-item', { hasText: 'Tighten' }).getByRole('button', { name: 'Prompt menu' }).click();
  await page.locator('.q-menu .q-item').filter({ has: page.getByText('Settings', { exact: true }) }).click();
  const quick = page.locator('.quick-prompt-settings');
  await expect(quick.locator('.prompt-settings-title').innerText()).resolves.toBe('Tighten');
  await quick.getByRole('tab', { name: 'General' }).waitFor();
  await quick.getByRole('button', { name: 'Close' }).click();
  await quick.waitFor({ state: 'detached' });

  const pageSaves = async () => (await savesHolding(harness, 'The tide turned.')).filter((body) => body.includes('"Sketch"'));
  await expect.poll(async () => (await pageSaves()).length, { timeout: 15000 }).toBeGreaterThan(0);
});

// The prompt workspace as a writer uses it: select a paragraph, pick a "change" prompt from the
// selection menu or the prompt selector (Alt+P), confirm the run dialog, watch the answer stream into
// the right panel's card, and insert it into the page or stop it.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, editor, notifications, openSignedIn, selectPage, typeInEditor } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const STREAM = 'Prompt/ChatPromptStream';
const panel = (page: Page) => page.locator('#rightPanel');

async function selectWholeParagraph(page: Page, text: string) {
  await editor(page).locator('p', { hasText: text }).click({ clickCount: 3 });
}

it('runs a "change" prompt on a selected paragraph and inserts the streamed answer', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Lighthouse', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  const original = 'The keeper climb the stairs every night.';
  await typeInEditor(page, original);
  await selectWholeParagraph(page, original);

  // the selection menu's "AI prompts", the "Text" category, a prompt that shows its answer as a change
  await page.locator('.bubble-menu .q-btn:has(.mdi-creation-outline)').click();
  const selector = page.locator('.ai-menu-popup', { has: page.locator('#promptSelectorCategories') });
  await selector.locator('.category-button', { hasText: 'Text' }).click();
  await selector.locator('.prompt-entry', { hasText: 'Rewrite' }).click();
  await selector.waitFor({ state: 'detached' });

  const run = dialog(page, 'Rewrite prompt');
  await run.locator('.run-title', { hasText: 'Rewrite prompt' }).waitFor();
  await expect(run.locator('.included').innerText()).resolves.toContain('Prompt Includes:');
  await expect(run.locator('.included-placeholder').allInnerTexts()).resolves.toEqual(['Currently selected text.']);

  const answer = 'The keeper climbs the stairs every night.';
  await harness.backend.script(STREAM, { text: answer, chunkSize: 4, chunkDelayMs: 150 });
  await run.getByRole('button', { name: 'Run Prompt' }).click();
  await run.waitFor({ state: 'detached' });

  // while it streams: the line above the card and its Abort button
  const generating = panel(page).locator('.generating-line');
  await generating.getByText('generating...').waitFor();
  await generating.getByRole('button', { name: 'Abort' }).waitFor();
  await generating.waitFor({ state: 'detached', timeout: 30_000 });

  // then the change: the new word marked in the card
  const card = panel(page).locator('.prompts-tab-result').last();
  await card.locator('.diff-added', { hasText: 'climbs' }).waitFor();
  const [sent] = await harness.backend.log(STREAM);
  expect(sent.body).toContain(original);

  await card.locator('.prompt-result-insert').click();
  const paragraph = editor(page).locator('p', { hasText: answer });
  await paragraph.waitFor();
  await expect(editor(page).innerText()).resolves.not.toContain(original);
  await expect(editor(page).innerHTML()).resolves.not.toMatch(/diff-(added|removed)/);
  expect(await notifications(page)).not.toContain('An error occurred while prompting');
});

it('keeps what arrived when the writer aborts a streaming answer, and shows no error', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Breakwater', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  const original = 'Waves break on the old stones.';
  await typeInEditor(page, original);
  await selectWholeParagraph(page, original);

  const answer = 'Waves break over the old grey stones of the harbour wall, again and again, all night long.';
  await harness.backend.script(STREAM, { text: answer, chunkSize: 3, chunkDelayMs: 250 });
  await page.keyboard.press('Alt+KeyP');
  const selector = dialog(page, 'Prompt selector (ALT + P)');
  await selector.locator('.category-button', { hasText: 'Text' }).click();
  await selector.locator('.prompt-entry', { hasText: 'Fix Grammar' }).click();
  await dialog(page, 'Fix Grammar prompt').getByRole('button', { name: 'Run Prompt' }).click();

  const card = panel(page).locator('.prompts-tab-result').last();
  await card.getByText('Waves break', { exact: false }).waitFor();
  await panel(page).locator('.generating-line').getByRole('button', { name: 'Abort' }).click();
  await panel(page).locator('.generating-line').waitFor({ state: 'detached' });

  const kept = (await card.locator('.prompt-result-body').innerText()).trim();
  expect(kept.length).toBeGreaterThan(0);
  expect(answer.startsWith(kept.replace(/\s+/g, ' ').slice(0, 10))).toBe(true);
  expect(kept.length).toBeLessThan(answer.length);
  await expect(card.locator('.prompt-result-error').count()).resolves.toBe(0);
  expect(await notifications(page)).not.toContain('An error occurred while prompting');
  // the page keeps the writer's own words
  await expect(editor(page).innerText()).resolves.toContain(original);
});

// A page's synopsis written by the AI: the synopsis field's AI button runs the project's
// "Summarize Page" prompt on the cloud model, the answer streams into the field's card, and
// "Click to insert" puts it into the synopsis, which the next save sends to the backend.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, notifications, openSignedIn, savesHolding, selectPage, typeInEditor } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const synopsis = (page: Page) => page.locator('.file-metadata .input-with-ai').filter({ has: page.getByLabel('Synopsis') });

it('fills a page synopsis from the streamed cloud answer of "Summarize Page"', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Harbour', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  await typeInEditor(page, 'The fishing boats leave the harbour before the sun rises.');

  // a slow stream, so the card is seen while it fills; quoted, as models like to answer
  const answer = 'The harbour wakes before dawn as the boats put out.';
  await harness.backend.script('Prompt/ChatPromptStream', { text: `"${answer}"`, chunkSize: 6, chunkDelayMs: 60 });

  await page.locator('#rightPanel .q-tab', { has: page.locator('.mdi-file-cog-outline') }).click();
  const field = synopsis(page);
  await field.getByLabel('Synopsis').fill('my own words');
  await field.locator('.ai-field-button').click();
  const entries = page.locator('.ai-field-menu .q-item');
  await entries.filter({ hasText: 'Edit...' }).waitFor();
  const entry = entries.filter({ hasText: /^Summarize Page \(.+\)$/ });
  await entry.click();

  const card = field.locator('.ai-field-answer');
  // the card shows the answer while it streams, and a spinner until it is done
  await card.locator('.prompt-result-body', { hasText: 'The harbour' }).waitFor();
  await card.locator('> .row .q-spinner').waitFor({ state: 'detached' });
  // the streamed text is painted at the next frame, which a loaded machine may give late
  await expect.poll(() => card.locator('.prompt-result-body').innerText()).toContain(answer);
  // nothing is put in until the writer asks for it
  expect(await field.getByLabel('Synopsis').inputValue()).toBe('my own words');
  await card.locator('.prompt-result-insert').hover();
  await page.getByText('Click to insert').waitFor();
  await card.locator('.prompt-result-insert').click();
  await card.waitFor({ state: 'detached' });
  expect(await field.getByLabel('Synopsis').inputValue()).toBe(answer);

  // the prompt ran on the page's text
  const [sent] = await harness.backend.log('Prompt/ChatPromptStream');
  expect(sent.body).toContain('The fishing boats leave the harbour before the sun rises.');
  expect(await notifications(page)).not.toContain('An error occurred while prompting');

  // the synopsis is the page's own now: the quick save sends it
  await expect.poll(() => savesHolding(harness, answer), { timeout: 20_000 }).not.toEqual([]);
});

// A "brainstorm-ui" prompt as a writer runs it: the run dialog's text parameter with "$" completion,
// then the board that fills its columns from the streamed cloud answer.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, openSignedIn, selectPage } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const STREAM = 'Prompt/ChatPromptStream';
const board = (page: Page) => page.locator('.brainstorm-board');
const cardTexts = (page: Page) => board(page).locator('.brainstorm-card .idea-text').allInnerTexts();
const generateButton = (page: Page) => board(page).locator('.brainstorm-generate');

async function openIdeaBoardRun(page: Page) {
  await page.keyboard.press('Alt+KeyP');
  const selector = dialog(page, 'Prompt selector (ALT + P)');
  await selector.waitFor();
  await selector.locator('.category-button', { hasText: 'Text' }).click();
  await selector.locator('.prompt-entry', { hasText: 'Idea Board' }).click();
  const run = dialog(page, 'Idea Board prompt');
  await run.locator('.run-title', { hasText: 'Idea Board prompt' }).waitFor();
  return run;
}

it('completes a project variable after "$" in a text parameter and inserts it once', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Completion', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  const run = await openIdeaBoardRun(page);
  const field = run.locator('.parameter-input .cm-content');
  await field.click();
  await page.keyboard.type('about $Narr');
  const option = page.locator('.cm-tooltip-autocomplete li', { hasText: 'NarrativeTense' });
  await option.waitFor();
  await expect(option.innerText()).resolves.toContain('variable');
  await option.click();
  await expect.poll(() => field.innerText()).toBe('about $NarrativeTense');
  // the fixed placeholders are offered as well
  await page.keyboard.type(' $sel');
  await page.locator('.cm-tooltip-autocomplete li', { hasText: '$selection' }).click();
  await expect.poll(() => field.innerText()).toBe('about $NarrativeTense $selection');
});

it('opens the board from the run, fills it from the stream without duplicates and keeps overlapping calls apart', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Board', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  const run = await openIdeaBoardRun(page);
  await run.locator('.parameter-input .cm-content').click();
  await page.keyboard.type('a lighthouse');

  await harness.backend.script(STREAM, {
    text: 'A keeper who lies<split/>A ship that never docks<split/>A keeper who lies<split/> <split/>A lamp that sings',
    chunkSize: 9,
    chunkDelayMs: 40,
  });
  await run.getByRole('button', { name: 'Run Prompt' }).click();
  await board(page).waitFor();
  await expect.poll(() => cardTexts(page), { timeout: 30_000 }).toEqual(['A keeper who lies', 'A ship that never docks', 'A lamp that sings']);
  const [first] = await harness.backend.log(STREAM);
  expect(first.body).toContain('about a lighthouse');
  expect(first.body).toContain('mystery story');

  // a slow "Generate" and two "Similar ideas" calls at the same time; the generation's second idea
  // comes seconds after its first, so the quick calls end inside it even on a loaded machine
  await harness.backend.script(STREAM, { chunks: ['Slow one<split/>', 'Slow two<split/>A ship that never docks'], chunkDelayMs: 8000 });
  await harness.backend.script(STREAM, { text: 'Twin keeper<split/>Twin lamp', chunkSize: 3, chunkDelayMs: 60 });
  await harness.backend.script(STREAM, { text: 'Sister ship<split/>Ghost ship', chunkSize: 3, chunkDelayMs: 10 });
  await generateButton(page).click();
  const cards = board(page).locator('.brainstorm-card');
  await cards.filter({ hasText: 'A keeper who lies' }).getByRole('button', { name: 'Similar ideas' }).click();
  await cards.filter({ hasText: 'A ship that never docks' }).getByRole('button', { name: 'Similar ideas' }).click();

  await expect.poll(() => cardTexts(page), { timeout: 30_000 }).toContain('Ghost ship');
  await expect.poll(() => cardTexts(page), { timeout: 30_000 }).toContain('Twin lamp');
  // the generation is still streaming: "Generate" takes no clicks yet
  await expect(cardTexts(page)).resolves.not.toContain('Slow two');
  await expect(generateButton(page).locator('.q-spinner-dots').count()).resolves.toBe(1);
  await expect(generateButton(page).getAttribute('class')).resolves.not.toContain('q-btn--actionable');
  await expect.poll(() => cardTexts(page), { timeout: 30_000 }).toContain('Slow two');
  await expect.poll(() => generateButton(page).getAttribute('class')).toContain('q-btn--actionable');
  await expect.poll(() => generateButton(page).locator('.q-spinner-dots').count()).toBe(0);

  const texts = await cardTexts(page);
  expect([...texts].sort()).toEqual(
    ['A keeper who lies', 'A ship that never docks', 'A lamp that sings', 'Sister ship', 'Ghost ship', 'Twin keeper', 'Twin lamp', 'Slow one', 'Slow two'].sort(),
  );

  // like, dislike and pin sort the ideas into the list view's columns
  await cards.filter({ hasText: 'Ghost ship' }).getByRole('button', { name: 'Like', exact: true }).click();
  await cards.filter({ hasText: 'Slow one' }).getByRole('button', { name: 'Dislike' }).click();
  await cards.filter({ hasText: 'Twin lamp' }).getByRole('button', { name: 'Pin' }).click();
  await board(page).getByRole('button', { name: 'List' }).click();
  const column = (title: string) => board(page).locator('.brainstorm-list-column', { has: page.locator('.q-chip', { hasText: title }) });
  const columnTexts = (title: string) => column(title).locator('.idea-text').allInnerTexts();
  await expect.poll(() => columnTexts('Disliked')).toEqual(['Slow one']);
  await expect.poll(async () => (await columnTexts('Liked & Pinned')).sort()).toEqual(['Ghost ship', 'Twin lamp']);
  await expect(columnTexts('New Ideas')).resolves.toHaveLength(6);
  // liking the disliked idea moves it over
  await column('Disliked').getByRole('button', { name: 'Like', exact: true }).click();
  await expect.poll(() => columnTexts('Disliked')).toEqual([]);
  await expect.poll(() => columnTexts('Liked & Pinned')).toContain('Slow one');

  // closed and opened again from the result card, the board is as it was, without a new call
  const calls = (await harness.backend.log(STREAM)).length;
  const shown = (await cardTexts(page)).sort();
  await page.locator('.prompt-ui-header').getByRole('button', { name: 'Close' }).click();
  await board(page).waitFor({ state: 'detached' });
  await page.locator('#rightPanel').getByRole('button', { name: 'Open' }).last().click();
  await board(page).waitFor();
  await expect.poll(async () => (await cardTexts(page)).sort()).toEqual(shown);
  await expect(column('Disliked').locator('.idea-text').count()).resolves.toBe(0);
  expect((await harness.backend.log(STREAM)).length).toBe(calls);
});

it('expands an idea with streamed details and removes the disliked ones', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Details', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  const run = await openIdeaBoardRun(page);
  await harness.backend.script(STREAM, { text: 'A tide that stops<split/>A bell under water' });
  await run.getByRole('button', { name: 'Run Prompt' }).click();
  await expect.poll(() => cardTexts(page), { timeout: 30_000 }).toEqual(['A tide that stops', 'A bell under water']);

  const cards = board(page).locator('.brainstorm-card');
  await harness.backend.script(STREAM, { text: 'The moon $& holds it still.', chunkSize: 5, chunkDelayMs: 30 });
  const tide = cards.filter({ hasText: 'A tide that stops' });
  await tide.getByRole('button', { name: 'Expand' }).first().click();
  await tide.locator('.idea-details', { hasText: 'The moon $& holds it still.' }).waitFor({ timeout: 30_000 });
  const sent = (await harness.backend.log(STREAM)).at(-1)!;
  // the idea goes into the expand message as written
  expect(sent.body).toContain('Expand this idea: Idea: A tide that stops');

  await cards.filter({ hasText: 'A bell under water' }).getByRole('button', { name: 'Dislike' }).click();
  await board(page).getByRole('button', { name: 'Remove' }).click();
  await page.locator('.q-menu .q-item', { hasText: 'Remove Disliked' }).click();
  await expect.poll(() => cardTexts(page)).toEqual(['A tide that stops']);
});

// The workspace dialogs as a writer reaches them: the project search (Ctrl+K), the project variables
// (left-panel "Variables") and the request console (left-panel "History").
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createProject, dialog, editor, openSignedIn, readTree, selectPage, typeInEditor } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

async function renameOpenPage(page: Page, title: string) {
  const field = page.locator('#fileHeader input');
  await field.fill(title);
  await field.press('Tab');
}

const searchDialog = (page: Page) => page.locator('.search-input-dialog');
const results = (page: Page) => searchDialog(page).locator('.search-result');

async function search(page: Page, query: string) {
  const field = searchDialog(page).getByLabel('Search...');
  await field.fill(query);
}

it('searches the project literally from Ctrl+K, shows markup as text and opens the chosen page', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Harbour', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  await typeInEditor(page, 'The tide rose (slowly) at dawn. The tide fell fast.');
  const markupTitle = '<img src=x onerror="window.__searchRan=1">Harbour (slowly)';
  await renameOpenPage(page, markupTitle);
  const titles = (await readTree(page)).map((r) => r.title);
  const other = titles.find((t) => t !== markupTitle && t !== 'Act 1' && !/trash/i.test(t)) as string;
  await selectPage(page, other);
  await typeInEditor(page, 'Nothing slowly here; a.b and axb.');

  await page.keyboard.press('Control+k');
  await searchDialog(page).waitFor();

  // "(slowly)" as written, not as a pattern: the title and the first page's text only
  await search(page, '(slowly)');
  await searchDialog(page).locator('.search-result-title .highlight').first().waitFor();
  await expect(searchDialog(page).locator('.search-result-title .search-title').innerText()).resolves.toBe(markupTitle);
  await expect(searchDialog(page).locator('.search-result-title .highlight').allInnerTexts()).resolves.toEqual(['(slowly)']);
  await expect(searchDialog(page).locator('.search-result-text .search-snippet .highlight').allInnerTexts()).resolves.toEqual(['(slowly)']);
  await expect(results(page).count()).resolves.toBe(2);
  expect(await page.evaluate(() => (window as unknown as { __searchRan?: number }).__searchRan)).toBeUndefined();
  await expect(searchDialog(page).locator('img').count()).resolves.toBe(0);

  // a full stop matches only a full stop
  await search(page, 'a.b');
  await searchDialog(page).locator('.search-result-text .highlight', { hasText: 'a.b' }).waitFor();
  await expect(searchDialog(page).locator('.highlight').allInnerTexts()).resolves.toEqual(['a.b']);

  await search(page, 'zzqx');
  await searchDialog(page).getByText('No results found').waitFor();

  // the arrows wrap and Enter opens the selected page
  await search(page, 'tide');
  await searchDialog(page).locator('.search-result-text').first().waitFor();
  await search(page, 'slowly');
  await expect.poll(() => results(page).count()).toBe(3);
  await expect.poll(() => searchDialog(page).locator('.search-result').first().getAttribute('class')).toContain('search-result-selected');
  const field = searchDialog(page).getByLabel('Search...');
  const isSelected = (n: number) => results(page).nth(n).getAttribute('class');
  await field.press('ArrowUp');
  await expect.poll(() => isSelected(2)).toContain('search-result-selected');
  await field.press('ArrowDown');
  await expect.poll(() => isSelected(0)).toContain('search-result-selected');
  const texts = await results(page).allInnerTexts();
  const target = texts.findIndex((t) => t.includes('Nothing slowly'));
  expect(target).toBeGreaterThan(0);
  for (let i = 0; i < target; i++) await field.press('ArrowDown');
  await expect.poll(() => isSelected(target)).toContain('search-result-selected');
  await field.press('Enter');
  await searchDialog(page).waitFor({ state: 'detached' });
  await page.waitForFunction((t) => (document.querySelector('#fileHeader input') as HTMLInputElement | null)?.value === t, other);
  await expect(editor(page).innerText()).resolves.toContain('a.b and axb');
});

it('adds, renames and deletes project variables while the built-in ones stay', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Variables', template: 'Fiction' });
  await page.locator('#variables').getByRole('button', { name: 'Variables' }).click();
  const variables = dialog(page, 'Project Variables');
  await variables.waitFor();
  const entries = variables.locator('.variable-entry');
  const before = await entries.count();
  const starred = await entries.filter({ has: page.locator('.mdi-star-four-points-box') }).allInnerTexts();
  expect(starred.join('\n')).toContain('WritingStyle');

  await variables.getByRole('button', { name: 'Add variable' }).click();
  await expect.poll(() => entries.count()).toBe(before + 1);
  const added = entries.last();
  await added.getByText('new variable').click();
  await added.getByLabel('Name').fill('Tone');
  await added.getByLabel('Value').fill('wry');
  await expect(added.locator('.q-item__label').first().innerText()).resolves.toBe('Tone');

  // the built-in ones show no name field and no delete button
  for (const title of ['WritingStyle', 'NarrativePOV', 'NarrativeTense']) {
    const entry = entries.filter({ hasText: title }).first();
    await entry.locator('.q-item').first().click();
    await expect(entry.getByRole('button', { name: 'Delete' }).count()).resolves.toBe(0);
    await expect(entry.getByLabel('Name').count()).resolves.toBe(0);
  }

  await added.getByRole('button', { name: 'Delete' }).click();
  await expect.poll(() => entries.count()).toBe(before);
  await expect(variables.innerText()).resolves.not.toContain('Tone');
  await expect(variables.innerText()).resolves.toContain('NarrativeTense');
});

const STREAM = 'Prompt/ChatPromptStream';

async function rewriteParagraph(page: Page, text: string, answer: string) {
  await editor(page).locator('p', { hasText: text }).click({ clickCount: 3 });
  await page.keyboard.press('Alt+KeyP');
  const selector = dialog(page, 'Prompt selector (ALT + P)');
  await selector.waitFor();
  await selector.locator('.category-button', { hasText: 'Text' }).click();
  await selector.locator('.prompt-entry', { hasText: 'Rewrite' }).click();
  const run = dialog(page, 'Rewrite prompt');
  await run.locator('.run-title', { hasText: 'Rewrite prompt' }).waitFor();
  await harness.backend.script(STREAM, { text: answer });
  await run.getByRole('button', { name: 'Run Prompt' }).click();
  await run.waitFor({ state: 'detached' });
  await page.locator('#rightPanel .prompts-tab-result').filter({ hasText: answer }).waitFor({ timeout: 30_000 });
}

it('lists the last requests newest first in the console, without the ID token', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Console', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  await typeInEditor(page, 'First line of the night.');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Second line at dawn.');
  await rewriteParagraph(page, 'First line of the night.', 'One.');
  await rewriteParagraph(page, 'Second line at dawn.', 'Two.');

  await page.locator('#variables').getByRole('button', { name: 'History' }).click();
  const consoleDialog = page.locator('.console-dialog');
  await consoleDialog.getByText('Last prompts:').waitFor();
  const inputs = await consoleDialog.locator('.console-entry textarea').evaluateAll((areas) => areas.map((a) => (a as HTMLTextAreaElement).value));
  expect(inputs.length).toBeGreaterThanOrEqual(2);
  expect(inputs[0]).toContain('Second line at dawn.');
  expect(inputs[1]).toContain('First line of the night.');
  // re-indented JSON messages
  expect(inputs[0]).toMatch(/^\[\n {2}\{/);
  await expect(consoleDialog.locator('.console-entry').first().innerText()).resolves.toMatch(/ago/);

  const sent = await harness.backend.log(STREAM);
  const authorization = String(sent[0].headers.authorization ?? '');
  const token = authorization.replace(/^Bearer\s+/i, '');
  expect(token.length).toBeGreaterThan(20);
  expect(await consoleDialog.innerText()).not.toContain(token.slice(0, 20));
  expect(inputs.join('\n')).not.toContain(token.slice(0, 20));
});

it('puts a result into a new page of its context type from the result card\'s "Add to Context" action', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Actions', template: 'Fiction' });
  await selectPage(page, 'Act 1');
  await typeInEditor(page, 'Mara keeps the lamp.');
  await editor(page).locator('p', { hasText: 'Mara keeps the lamp.' }).click({ clickCount: 3 });
  await page.keyboard.press('Alt+KeyP');
  const selector = dialog(page, 'Prompt selector (ALT + P)');
  await selector.locator('.category-button', { hasText: 'Text' }).click();
  await selector.locator('.prompt-entry', { hasText: 'Character Note' }).click();
  const run = dialog(page, 'Character Note prompt');
  await run.locator('.run-title', { hasText: 'Character Note prompt' }).waitFor();
  const answer = 'Mara: the keeper, <b>stubborn</b> and kind.';
  await harness.backend.script(STREAM, { text: answer });
  await run.getByRole('button', { name: 'Run Prompt' }).click();
  const card = page.locator('#rightPanel .prompts-tab-result').filter({ hasText: 'Mara: the keeper' });
  await card.waitFor({ timeout: 30_000 });
  const before = (await readTree(page)).filter((r) => r.title === 'Characters').length;

  await card.getByRole('button', { name: 'Add to Characters' }).click();
  const action = dialog(page, 'Add to Characters action');
  await action.getByText('Prompt result to be added to file:').waitFor();
  await expect(action.locator('.action-result').innerText()).resolves.toContain('Mara: the keeper');
  await expect(action.locator('.action-file').first().innerText()).resolves.toContain('Characters');
  await action.getByRole('button', { name: 'Create new file' }).click();
  await action.waitFor({ state: 'detached' });

  await expect.poll(async () => (await readTree(page)).filter((r) => r.title === 'Characters').length).toBe(before + 1);
  await expect.poll(() => editor(page).innerText()).toContain('Mara: the keeper');
  const added = (await readTree(page)).filter((r) => r.title === 'Characters').at(-1);
  // the tree's badge shows the context type's first letter
  expect(added?.badge).toBe('C');
});

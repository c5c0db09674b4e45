// The editor's AI menus in the browser: the selection menu over a whole paragraph, a quick command
// streamed by the backend and put in place of the selection, and Word Finder's words.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { editor, editorText, CLOUD_WRITER_MODEL, openStoredProject } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const STREAM = 'Prompt/ChatPromptStream';
const PARAGRAPH = 'The keeper climbed the fast stairs.';

const model = CLOUD_WRITER_MODEL;

const prompt = (id: string, title: string, promptType: string, userPrompt: string) => ({
  id,
  enabled: true,
  title,
  modelId: model.id,
  promptType,
  promptStyle: promptType === 'insert' ? 'generate' : 'change',
  tabId: 1,
  overrideSystemPrompt: true,
  systemPrompt: 'You help a novelist.',
  userPrompt,
  parameters: [],
  settings: {},
});

/** A cloud project of the writer whose settings carry the menus' prompts, stored before sign-in. */
async function openLighthouse(email: string): Promise<Page> {
  const files = [{ id: randomUUID(), title: 'Chapter 1', content: `<p>${PARAGRAPH}</p>`, order: 0, parentId: null, expanded: true }];
  return openStoredProject(harness, email, 'Lighthouse', files, {
    models: [model],
    prompts: [
      prompt('rewrite', 'Rewrite', 'selection', '$input\n\n$selection'),
      prompt('continue', 'Continue', 'insert', '$input'),
      prompt('words', 'Other Words', 'selection', 'Words for "$textOrSelection" in "$textAround", not $previousSuggestions'),
    ],
    predefinedPromptInstances: [
      { promptType: 'Quick Selection Prompt', promptId: 'rewrite' },
      { promptType: 'Quick Insert Prompt', promptId: 'continue' },
      { promptType: 'Word Finder', promptId: 'words' },
    ],
    analysisPromptsSettings: { prompts: [{ promptId: 'rewrite', enabled: true, runOnSelection: true, contextTypes: [] }] },
  });
}

const selectionMenu = (page: Page): Locator => page.locator('.bubble-menu');
const aiPromptsButton = (menu: Locator): Locator => menu.locator('.q-btn:has(.mdi-creation-outline)');

async function selectParagraph(page: Page) {
  await editor(page).getByText(PARAGRAPH).click({ clickCount: 3 });
}

async function selectWord(page: Page, word: string) {
  await editor(page).evaluate((root, wanted) => {
    const text = root.querySelector('p')!.firstChild!;
    const at = text.textContent!.indexOf(wanted);
    const range = document.createRange();
    range.setStart(text, at);
    range.setEnd(text, at + wanted.length);
    const selection = window.getSelection()!;
    selection.removeAllRanges();
    selection.addRange(range);
  }, word);
}

describe('the AI menus of the editor', () => {
  it('shows the selection menu over a whole paragraph and runs a quick command in its place', async () => {
    const page = await openLighthouse('menus@example.com');
    await selectParagraph(page);
    const menu = selectionMenu(page);
    await aiPromptsButton(menu).waitFor();
    await aiPromptsButton(menu).hover();
    await page.locator('.q-tooltip').getByText('AI prompts').waitFor();
    await menu.locator('.q-btn:has(.mdi-text-search)').waitFor();

    await harness.backend.script(STREAM, { chunks: ['The keeper ', 'climbed the ', 'dark stairs.'], chunkDelayMs: 700 });
    await menu.getByRole('button', { name: 'Quick command...' }).click();
    const box = menu.getByPlaceholder('enter command or question...');
    await box.fill('make it darker');
    await box.press('Enter');
    // while it streams, the text so far with a button that would put it in place
    await menu.getByText('The keeper', { exact: false }).waitFor({ timeout: 15_000 });
    await menu.getByRole('button', { name: 'Click to replace' }).waitFor();
    const [request] = (await harness.backend.log(STREAM)).slice(-1);
    expect(request.body).toContain('make it darker');
    expect(request.body).toContain(PARAGRAPH);

    // the finished answer becomes a result card, whose insert puts the answer in place of the paragraph
    const card = menu.locator('.prompt-result-insert');
    await card.waitFor({ timeout: 15_000 });
    await expect.poll(() => menu.innerText()).toContain('dark');
    await card.click();
    await expect.poll(() => editorText(page)).toBe('The keeper climbed the dark stairs.');
    expect(await editor(page).locator('[class*="diff"], ins, del').count()).toBe(0);
  });

  it('lists the words of a streamed Word Finder answer, strings only, and puts the chosen one in', async () => {
    const page = await openLighthouse('words@example.com');
    await harness.backend.script(STREAM, {
      chunks: ['```json\n["swift", 7, {"word": "quick"}, ', '"<b>brisk</b>", null]\n```'],
    });
    await editor(page).click();
    await selectWord(page, 'fast');
    const menu = selectionMenu(page);
    await menu.locator('.q-btn:has(.mdi-text-search)').click();
    const popup = page.locator('.ai-menu-popup');
    await popup.getByText('swift', { exact: true }).waitFor({ timeout: 15_000 });
    expect(await popup.locator('.q-item').allInnerTexts()).toEqual(['swift', '<b>brisk</b>']);
    expect(await popup.locator('b').count()).toBe(0);
    const [request] = (await harness.backend.log(STREAM)).slice(-1);
    expect(request.body).toContain('Words for \\"fast\\"');
    expect(request.body).toContain('not []');

    await popup.getByText('swift', { exact: true }).click();
    await expect.poll(() => editorText(page)).toBe('The keeper climbed the swift stairs.');
  });

  it('runs the analysis of the selection and shows its results in the menu', async () => {
    const page = await openLighthouse('analysis@example.com');
    await harness.backend.script(STREAM, { text: 'Stairs are climbed; consider "ascended".' });
    await selectParagraph(page);
    const button = selectionMenu(page).locator('.q-btn:has(.mdi-chart-timeline-variant-shimmer)');
    await button.hover();
    await page.locator('.q-tooltip').getByText('Run Analysis using 1 prompts').waitFor();
    await button.click();
    const popup = page.locator('.ai-menu-popup').filter({ hasText: 'Analysis' });
    await popup.getByText('consider', { exact: false }).waitFor({ timeout: 15_000 });
    const [request] = (await harness.backend.log(STREAM)).slice(-1);
    expect(request.body).toContain(PARAGRAPH);
  });

  it('confirms and runs a prompt picked from the selection menu on the selected paragraph', async () => {
    const page = await openLighthouse('picked@example.com');
    await selectParagraph(page);
    await aiPromptsButton(selectionMenu(page)).click();
    const selector = page.locator('.ai-menu-popup');
    await selector.locator('#promptSelectorCategories').getByText('Default', { exact: true }).click();
    await selector.getByRole('button', { name: /Rewrite/ }).click();
    const confirm = page.locator('.q-dialog').filter({ hasText: 'Rewrite prompt' });
    await confirm.getByText('Selected Text').first().waitFor();
    // the menu does not float over the dialog
    await selectionMenu(page).waitFor({ state: 'detached' });
    const asked = (await harness.backend.log(STREAM)).length;
    await harness.backend.script(STREAM, { text: 'The keeper took the stairs two at a time.' });
    await confirm.getByRole('button', { name: 'Run Prompt' }).click();
    await expect.poll(async () => (await harness.backend.log(STREAM)).length, { timeout: 15_000 }).toBe(asked + 1);
    const [request] = (await harness.backend.log(STREAM)).slice(-1);
    expect(request.body).toContain(PARAGRAPH);
  });

  it('keeps the selection menu and its prompt list up when the writer clicks it right after moving the selection', async () => {
    const page = await openLighthouse('quick@example.com');
    await editor(page).getByText(PARAGRAPH).click();
    await page.keyboard.press('End');
    for (const _ of 'stairs.') await page.keyboard.press('Shift+ArrowLeft');
    const button = aiPromptsButton(selectionMenu(page));
    await button.waitFor();
    // the menu places itself again a moment after the selection moves; the click comes first
    await page.keyboard.press('Shift+ArrowLeft');
    await button.click();
    const selector = page.locator('.ai-menu-popup');
    await selector.locator('#promptSelectorCategories').waitFor();
    await page.waitForTimeout(500);
    const box = (await selector.boundingBox())!;
    expect(box.y + box.height).toBeLessThanOrEqual(800);
    expect(box.y).toBeGreaterThan(0);
    await selector.locator('#promptSelectorCategories').getByText('Default', { exact: true }).click();
    await selector.getByRole('button', { name: /Rewrite/ }).waitFor();
  });

  it('shows the cursor menu inside a paragraph and inserts a quick command\'s answer at the cursor', async () => {
    const page = await openLighthouse('cursor@example.com');
    await editor(page).getByText(PARAGRAPH).click({ position: { x: 30, y: 5 } });
    const menu = page.locator('.floating-menu');
    await aiPromptsButton(menu).waitFor();
    expect(await page.locator('.bubble-menu').count()).toBe(0);

    await page.keyboard.press('End');
    await harness.backend.script(STREAM, { chunks: ['The lamp ', 'was lit.'], chunkDelayMs: 300 });
    await menu.getByRole('button', { name: 'Quick command...' }).click();
    const box = menu.getByPlaceholder('enter command or question...');
    await box.fill('what happens next');
    await box.press('Enter');
    const insert = menu.locator('.prompt-result-insert');
    await insert.waitFor({ timeout: 15_000 });
    await insert.click();
    await expect.poll(() => editorText(page)).toBe(`${PARAGRAPH} The lamp was lit.`);
  });

  it('hides the AI prompts button while the editor option is off', async () => {
    const page = await openLighthouse('switch@example.com');
    const switchAiButtons = async () => {
      await page.locator('.text-editor-toolbar .q-btn:has(.mdi-dots-vertical)').click();
      await page.getByText('AI prompts button in editor').click();
      // a click outside closes the options and leaves the focus where it went
      await editor(page).click({ position: { x: 5, y: 5 } });
      await page.locator('.q-menu').waitFor({ state: 'detached' });
    };

    await switchAiButtons();
    await selectParagraph(page);
    await selectionMenu(page).waitFor({ state: 'attached' });
    expect(await aiPromptsButton(selectionMenu(page)).count()).toBe(0);
    expect(await selectionMenu(page).getByRole('button', { name: 'Quick command...' }).count()).toBe(0);

    await switchAiButtons();
    await selectParagraph(page);
    await aiPromptsButton(selectionMenu(page)).waitFor();
    await selectionMenu(page).getByRole('button', { name: 'Quick command...' }).waitFor();
  });
});

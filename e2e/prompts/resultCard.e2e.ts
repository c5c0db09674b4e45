// The result card in the right panel, as a writer uses it: a "change" prompt run on a selected
// paragraph streams into a card; a reply sends the answer and the writer's words back unchanged;
// an abort keeps what arrived.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { editor, notifications, CLOUD_WRITER_MODEL, openStoredProject } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const STREAM = 'Prompt/ChatPromptStream';
const PARAGRAPH = 'The keeper climbed the stairs.';

const model = CLOUD_WRITER_MODEL;

const rewrite = {
  id: 'rewrite',
  enabled: true,
  title: 'Rewrite',
  modelId: model.id,
  promptType: 'selection',
  promptStyle: 'change',
  tabId: 1,
  overrideSystemPrompt: true,
  systemPrompt: 'You help a novelist.',
  userPrompt: 'Rewrite: $selection',
  parameters: [],
  settings: {},
};

const diagram = { ...rewrite, id: 'diagram', title: 'Diagram', promptStyle: 'mermaid', userPrompt: 'Draw: $selection' };

async function openLighthouse(email: string): Promise<Page> {
  const files = [{ id: randomUUID(), title: 'Chapter 1', content: `<p>${PARAGRAPH}</p>`, order: 0, parentId: null, expanded: true }];
  return openStoredProject(harness, email, 'Lighthouse', files, { models: [model], prompts: [rewrite, diagram] });
}

/** Selects the paragraph, picks the prompt from the selection menu and runs it from its dialog. */
async function runRewrite(page: Page, title = 'Rewrite'): Promise<void> {
  await editor(page).getByText(PARAGRAPH).click({ clickCount: 3 });
  await runOnSelection(page, title);
}

/** Picks the prompt from the selection menu and runs it from its dialog. */
async function runOnSelection(page: Page, title: string): Promise<void> {
  await page.locator('.bubble-menu .q-btn:has(.mdi-creation-outline)').click();
  const selector = page.locator('.ai-menu-popup');
  await selector.locator('#promptSelectorCategories').getByText('Default', { exact: true }).click();
  await selector.getByRole('button', { name: new RegExp(title) }).click();
  const confirm = page.locator('.q-dialog').filter({ hasText: `${title} prompt` });
  await confirm.getByRole('button', { name: 'Run Prompt' }).click();
}

const cards = (page: Page): Locator => page.locator('.prompts-tab .prompt-result');

interface WireMessage {
  role: string;
  content: string;
}

async function lastMessages(): Promise<WireMessage[]> {
  const [request] = (await harness.backend.log(STREAM)).slice(-1);
  const body = typeof request.body === 'string' ? JSON.parse(request.body) : request.body;
  return (body as { messages: WireMessage[] }).messages;
}

describe('the result card', () => {
  it('replies with the answer as the assistant turn and the message as the writer turn, unchanged', async () => {
    const page = await openLighthouse('reply@example.com');
    const answer = 'The keeper took the stairs **two** at a time.';
    await harness.backend.script(STREAM, { text: answer });
    await runRewrite(page);
    const card = cards(page).last();
    // a "change" result opens on its word diff
    await card.locator('.diff-added').first().waitFor({ timeout: 15_000 });

    const asked = (await harness.backend.log(STREAM)).length;
    await harness.backend.script(STREAM, { text: 'He took them two at a time.' });
    await card.locator('.prompt-result-followups .prompt-result-reply').click();
    const reply = 'Shorter, and keep $selection as it is';
    const box = card.getByLabel('Message');
    await box.fill(reply);
    await box.press('Enter');
    await expect.poll(async () => (await harness.backend.log(STREAM)).length, { timeout: 15_000 }).toBe(asked + 1);
    expect((await lastMessages()).slice(-2)).toEqual([
      { role: 'assistant', content: answer },
      { role: 'user', content: reply },
    ]);
    // the reply's card comes below the first, which folds
    await expect.poll(() => cards(page).count(), { timeout: 15_000 }).toBe(2);
    await cards(page).last().getByText('Reply: ', { exact: false }).first().waitFor();
    await cards(page).last().getByText('He took them', { exact: false }).waitFor({ timeout: 15_000 });
  });

  it('puts the rendered answer in place of the selected paragraph, without diff markup', async () => {
    const page = await openLighthouse('insert@example.com');
    await harness.backend.script(STREAM, { text: 'The keeper took the stairs **two** at a time.' });
    await runRewrite(page);
    const card = cards(page).last();
    await card.locator('.diff-added').first().waitFor({ timeout: 15_000 });
    await editor(page).getByText(PARAGRAPH).click({ clickCount: 3 });
    await card.locator('.prompt-result-insert').click();
    await expect.poll(() => editor(page).innerHTML()).toContain('<p>The keeper took the stairs <strong>two</strong> at a time.</p>');
    expect(await editor(page).innerText()).not.toContain(PARAGRAPH);
    expect(await editor(page).locator('[class*="diff"], ins, del').count()).toBe(0);
  });

  it('inserts a several-paragraph answer in place of exactly the sentence it was run on', async () => {
    const kept = 'The keeper climbed the stairs.';
    const sentence = 'The lamp was cold.';
    const files = [{ id: randomUUID(), title: 'Chapter 1', content: `<p>${kept} ${sentence}</p><p>Night fell.</p>`, order: 0, parentId: null, expanded: true }];
    const page = await openStoredProject(harness, 'sentence@example.com', 'Lighthouse', files, { models: [model], prompts: [rewrite] });
    // the writer selects the last sentence of the first paragraph with the keyboard
    await editor(page).getByText(kept).click();
    await page.keyboard.press('End');
    for (let i = 0; i < sentence.length; i++) await page.keyboard.press('Shift+ArrowLeft');
    expect(await page.evaluate(() => window.getSelection()?.toString())).toBe(sentence);
    await harness.backend.script(STREAM, { text: 'The lamp had gone cold.\n\nNobody had lit it since spring.' });
    await runOnSelection(page, 'Rewrite');
    const card = cards(page).last();
    await card.getByText('Nobody had lit it', { exact: false }).waitFor({ timeout: 15_000 });
    // meanwhile the writer types at the start of the page, and the cursor stays there
    await editor(page).locator('p').first().click({ position: { x: 1, y: 5 } });
    await page.keyboard.type('Dusk. ');
    await card.locator('.prompt-result-insert').click();
    await expect.poll(() => editor(page).innerText()).toContain('Nobody had lit it since spring.');
    const paragraphs = (await editor(page).locator('p').allInnerTexts()).map((p) => p.trim());
    expect(paragraphs).toEqual([`Dusk. ${kept}`, 'The lamp had gone cold.', 'Nobody had lit it since spring.', 'Night fell.']);
  });

  it('shows an edited answer as its card and inserts exactly that', async () => {
    const page = await openLighthouse('edit@example.com');
    await harness.backend.script(STREAM, { text: 'The keeper took the stairs two at a time.' });
    await runRewrite(page);
    const card = cards(page).last();
    await card.locator('.diff-added').first().waitFor({ timeout: 15_000 });
    const edit = async () => {
      await card.locator('.prompt-result-menu').click();
      await page.locator('.q-menu').getByText('Edit', { exact: true }).click();
    };
    await edit();
    const edited = 'The keeper ran down the stairs at dawn.';
    await card.locator('.prompt-result-edit textarea').fill(edited);
    await edit();
    // the card shows the edited answer, marked against the paragraph it was run on
    await expect.poll(() => card.locator('.prompt-result-plain').innerText()).toBe(edited);
    expect((await card.locator('.diff-added').allInnerTexts()).join('')).toContain('at dawn');
    expect(await card.locator('.prompt-result-plain').innerText()).not.toContain('two at a time');
    await editor(page).getByText(PARAGRAPH).click({ clickCount: 3 });
    await card.locator('.prompt-result-insert').click();
    await expect.poll(() => editor(page).innerText()).toContain(edited);
    expect(await editor(page).innerText()).not.toContain('two at a time');
  });

  it('runs "Very Deterministic (temperature 0)" again from its preview with temperature 0, as a new card on the same page', async () => {
    const page = await openLighthouse('again@example.com');
    await harness.backend.script(STREAM, { text: 'The keeper ran up.' });
    await runRewrite(page);
    const card = cards(page).last();
    await card.locator('.diff-added').first().waitFor({ timeout: 15_000 });
    const asked = (await harness.backend.log(STREAM)).length;
    await harness.backend.script(STREAM, { text: 'The keeper walked up.' });
    await card.locator('.prompt-result-again-options').click();
    await page.locator('.q-menu').getByText('Very Deterministic (temperature 0)').click();
    const preview = page.locator('.q-dialog').filter({ has: page.locator('.preview-run') });
    await preview.locator('.preview-run').click();
    await expect.poll(async () => (await harness.backend.log(STREAM)).length, { timeout: 15_000 }).toBe(asked + 1);
    const [request] = (await harness.backend.log(STREAM)).slice(-1);
    const body = typeof request.body === 'string' ? JSON.parse(request.body) : request.body;
    expect((body as { temperature: unknown }).temperature).toBe(0);
    // the earlier result stays, and the new one follows it on the same page
    await expect.poll(() => cards(page).count(), { timeout: 15_000 }).toBe(2);
    await cards(page).last().getByText('walked', { exact: false }).waitFor({ timeout: 15_000 });
    expect(await cards(page).first().innerText()).toContain('ran');
  });

  it('draws a diagram answer strictly: no markup in labels and no click handlers', async () => {
    const page = await openLighthouse('diagram@example.com');
    const answer = [
      'graph TD',
      '  A["<img src=x onerror=window.__drawnHack=1>Keeper"] --> B[Stairs]',
      '  click A callback "run"',
      '  click B "javascript:window.__drawnHack=2"',
    ].join('\n');
    await harness.backend.script(STREAM, { text: answer });
    await runRewrite(page, 'Diagram');
    const card = cards(page).last();
    const svg = card.locator('.prompt-result-mermaid svg');
    await svg.waitFor({ timeout: 30_000 });
    await card.locator('.prompt-result-mermaid').getByText('Stairs').waitFor();
    // the label's markup is shown as text, not made into an image
    expect(await svg.locator('img, foreignObject').count()).toBe(0);
    expect(await svg.locator('text').allTextContents()).toContain('<img src="x"> Keeper');
    expect(await svg.locator('a[href^="javascript"], [onclick]').count()).toBe(0);
    await card.locator('.prompt-result-mermaid').getByText('Stairs').click();
    expect(await page.evaluate(() => (window as unknown as { __drawnHack?: number }).__drawnHack)).toBeUndefined();
  });

  it('keeps what arrived when the writer aborts mid-stream, and shows no error', async () => {
    const page = await openLighthouse('abort@example.com');
    await harness.backend.script(STREAM, { chunks: ['The keeper ', 'took the ', 'stairs ', 'slowly.'], chunkDelayMs: 1500 });
    await runRewrite(page);
    const card = cards(page).last();
    await page.getByText('generating...').waitFor({ timeout: 15_000 });
    await card.getByText('The keeper', { exact: false }).waitFor({ timeout: 15_000 });
    await page.locator('.generating-line').getByRole('button', { name: 'Abort' }).click();
    await page.getByText('generating...').waitFor({ state: 'detached' });
    await expect.poll(() => card.locator('.prompt-result-body').innerText()).toContain('The keeper');
    expect(await card.locator('.prompt-result-body').innerText()).not.toContain('slowly.');
    expect(await card.locator('.prompt-result-error').count()).toBe(0);
    expect((await notifications(page)).filter((n) => /error/i.test(n))).toEqual([]);
  });
});

// The writing style as a writer shapes it: a built-in style chosen in the project creator, then
// refined in the project variables by a chat with the style helper, whose answers the backend's
// OpenAI-compatible endpoint gives from a script.
import { afterAll, beforeAll, beforeEach, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { changeCloudSettings, createProject, dialog, notification, openCloudProject, openSignedIn, savesHolding } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});
beforeEach(async () => {
  await harness.backend.reset();
});

const COMPLETIONS = 'OpenAiPrompt/v1/chat/completions';

const helperModel = {
  id: 'cloud_gpt-4.1',
  name: 'GPT-4.1',
  modelName: 'gpt-4.1',
  type: 'cloud',
  enabled: true,
  downloaded: true,
  args: { apiCallType: 'chat', inferenceEngine: '' },
  contextSize: 32768,
  defaultTemperature: 0.7,
  defaultMaxTokens: 2000,
  promptTimes: 1,
};

const TERSE = '**Narrative Voice and Tone**: Terse and cold.\n\n$NarrativePOV $NarrativeTense';
const WITH_DIALOGUE = '**Narrative Voice and Tone**: Terse and cold.\n\n**Dialogue Style**: Clipped lines.\n\n$NarrativePOV $NarrativeTense';

interface WireMessage {
  role: string;
  content: string;
}

async function sent(index: number): Promise<{ model: string; messages: WireMessage[] }> {
  const body = (await harness.backend.log(COMPLETIONS))[index].body;
  return typeof body === 'string' ? JSON.parse(body) : body;
}

async function openStyle(page: Page): Promise<Locator> {
  await page.locator('#variables').getByRole('button', { name: 'Variables' }).click();
  const variables = dialog(page, 'Project Variables');
  await variables.waitFor();
  await variables.locator('.variable-entry').filter({ hasText: 'WritingStyle' }).getByText('WritingStyle', { exact: true }).click();
  return variables;
}

/** Names of the shown style cards whose name runs under their "Use" button or whose button cuts its label. */
async function unreadableStyleCards(variables: Locator): Promise<string[]> {
  return variables.locator('[data-test="style-card"]').evaluateAll((cards) =>
    cards
      .filter((card) => card.getBoundingClientRect().width > 0)
      .filter((card) => {
        const name = card.querySelector('.style-name') as HTMLElement;
        const button = card.querySelector('[data-test="use"]') as HTMLElement | null;
        if (!button) return false;
        const box = button.getBoundingClientRect();
        const content = (button.querySelector('.q-btn__content') as HTMLElement).getBoundingClientRect();
        const nameRuns = name.scrollWidth > name.clientWidth || name.getBoundingClientRect().right > box.left;
        const labelCut = content.top < box.top || content.bottom > box.bottom || content.left < box.left || content.right > box.right;
        return nameRuns || labelCut;
      })
      .map((card) => (card.querySelector('.style-name')?.textContent ?? '').trim()),
  );
}

async function ask(editor: Locator, wish: string): Promise<void> {
  const field = editor.getByPlaceholder('Ask AI to modify...');
  await field.fill(wish);
  await field.press('Enter');
}

it('shapes the style chosen in the creator with the helper and keeps the text taken', async () => {
  const { page, writer } = await openSignedIn(harness);
  await createProject(page, { name: 'Cold Harbour', template: 'Fiction', importPrompts: false, style: 'Literary Fiction Style' });
  await expect.poll(async () => (await harness.backend.log('Project/Projects')).some((r) => r.method === 'POST'), { timeout: 15000 }).toBe(true);
  await changeCloudSettings(harness, writer, 'Cold Harbour', (s) => {
    s.models = [...((s.models as unknown[]) ?? []), helperModel];
  });
  await page.reload();
  await openCloudProject(page, 'Cold Harbour');

  // the creator's choice is the project's style
  let variables = await openStyle(page);
  await expect(variables.locator('.prompt-results').innerText()).resolves.toContain('Narrative Voice and Tone');
  const literary = (await variables.locator('.prompt-results').innerText()).trim();
  // every card's name and its "Use" button can be read whole, also in a narrow window
  for (const width of [1280, 800]) {
    await page.setViewportSize({ width, height: 760 });
    await expect.poll(() => unreadableStyleCards(variables), { message: `${width} px` }).toEqual([]);
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await variables.getByRole('button', { name: 'Customize' }).click();
  const editor = variables.locator('.input-with-chat-ai');
  const current = editor.locator('.chat-ai-current textarea');
  const chosen = await current.inputValue();
  expect(chosen.startsWith('**Narrative Voice and Tone**:')).toBe(true);

  // a first wish: the helper answers with a proposal beside the text
  await harness.backend.script(COMPLETIONS, { content: TERSE });
  await ask(editor, 'Make it terse and cold.');
  const suggestion = editor.locator('.chat-ai-suggestion');
  await suggestion.getByText('AI Suggestion').waitFor();
  await suggestion.locator('.diff-added', { hasText: 'Terse' }).waitFor();
  const first = await sent(0);
  expect(first.model).toBe('gpt-4.1');
  expect(first.messages.map((m) => m.role)).toEqual(['system', 'user']);
  expect(first.messages[0].content.startsWith('You are embedded inside Tolvane')).toBe(true);
  expect(first.messages[1].content.startsWith('## Current Text\n**Narrative Voice and Tone**:')).toBe(true);
  expect(first.messages[1].content.endsWith('\n\n## Requested Change\nMake it terse and cold.')).toBe(true);
  await expect(editor.getByPlaceholder('Ask AI to modify...').inputValue()).resolves.toBe('');
  // nothing is taken yet
  await expect(current.inputValue()).resolves.toBe(chosen);

  // a second wish continues the chat; the answer's quotation marks are dropped
  await harness.backend.script(COMPLETIONS, { content: `"${WITH_DIALOGUE}"` });
  await ask(editor, 'Add a line on dialogue.');
  await suggestion.locator('.diff-added', { hasText: 'Clipped' }).waitFor();
  const second = await sent(1);
  expect(second.messages.map((m) => m.role)).toEqual(['system', 'user', 'assistant', 'user']);
  expect(second.messages[2].content).toBe(TERSE);
  expect(second.messages[3].content.startsWith('## Current Text\n**Narrative Voice and Tone**:')).toBe(true);
  expect(second.messages[3].content).not.toContain('Terse and cold');

  await suggestion.getByRole('button', { name: 'Use' }).click();
  await expect.poll(() => current.inputValue()).toBe(WITH_DIALOGUE);
  await suggestion.waitFor({ state: 'hidden' });

  // after "Use" the next wish starts a new chat; a failed one is reported and stays to send again
  await harness.backend.script(COMPLETIONS, { status: 400, body: { error: { message: 'refused', type: 'invalid_request_error' } } });
  await ask(editor, 'Shorter still.');
  await notification(page, 'An error occurred while prompting').waitFor();
  await expect(editor.getByPlaceholder('Ask AI to modify...').inputValue()).resolves.toBe('Shorter still.');
  expect((await sent(2)).messages.map((m) => m.role)).toEqual(['system', 'user']);
  expect((await sent(2)).messages[1].content.startsWith(`## Current Text\n${WITH_DIALOGUE}\n\n## Requested Change`)).toBe(true);

  // the taken text is the project's style: saved, and shown when the variables open again
  await expect.poll(async () => (await savesHolding(harness, 'Clipped lines.')).length, { timeout: 20_000 }).toBeGreaterThan(0);
  await variables.getByRole('button', { name: 'Close' }).click();
  await variables.waitFor({ state: 'hidden' });
  variables = await openStyle(page);
  await variables.locator('.prompt-results', { hasText: 'Clipped lines.' }).waitFor();
  await expect(variables.locator('.prompt-results').innerText()).resolves.not.toBe(literary);
});

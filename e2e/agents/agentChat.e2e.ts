// The agent chat as a writer uses it: the model lists, searches, reads and edits pages through
// tool calls scripted at the backend's OpenAI-compatible endpoint; the writer allows, refuses or
// stops, and undoes what the agent changed.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { readTree, savesHolding, row, CLOUD_WRITER_MODEL, openStoredProject } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});
// answers a failed test left unused must not reach the next one
beforeEach(async () => {
  await harness.backend.reset();
});

const COMPLETIONS = 'OpenAiPrompt/v1/chat/completions';
const CHAPTER = randomUUID();
const NOTES = randomUUID();
const OLD = '<p>The keeper climbed the stairs.</p>';
const NEW = '<p>The keeper ran up the stairs.</p>';

const model = CLOUD_WRITER_MODEL;

const agentPrompt = {
  id: 'agent',
  enabled: true,
  title: 'Agent',
  modelId: model.id,
  promptType: 'chat',
  tabId: 2,
  overrideSystemPrompt: true,
  systemPrompt: 'You work on the project.',
  userPrompt: '$chat',
  parameters: [],
  settings: {},
};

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

async function openChat(email: string, notes = '<p>The lamp needs oil.</p>', chapter = OLD): Promise<Page> {
  const files = [
    { id: CHAPTER, title: 'Chapter 1', content: chapter, order: 0, parentId: null, expanded: true },
    { id: NOTES, title: 'Notes', content: notes, order: 1, parentId: null, expanded: true },
  ];
  const page = await openStoredProject(harness, email, 'Lighthouse', files, { models: [model], prompts: [agentPrompt, rewrite] });
  await page.locator('#aiSwitch').getByRole('button', { name: 'Chat' }).click();
  await chat(page).getByText('AI Agent Chat:').waitFor();
  return page;
}

// the open page's editor; the chat's messages carry the editor's text classes too
const editor = (page: Page): Locator => page.locator('.text-editor-base .tiptap');
const chat = (page: Page): Locator => page.locator('.agent-chat-tab');
const approval = (page: Page): Locator => chat(page).locator('.agent-tool-approval');

/** Opens a page from the tree; the chat's messages carry the editor's classes, so the writer's own helper would see several editors. */
async function openPage(page: Page, title: string): Promise<void> {
  await row(page, title).click();
  await page.waitForFunction((t) => (document.querySelector('#fileHeader input') as HTMLInputElement | null)?.value === t, title);
  await editor(page).waitFor();
}

async function send(page: Page, text: string): Promise<void> {
  const box = chat(page).locator('.agent-chat-input textarea');
  await box.fill(text);
  await box.press('Enter');
}

interface WireMessage {
  role: string;
  content: string | null;
  tool_call_id?: string;
  tool_calls?: { id: string }[];
}

async function sentMessages(index = -1): Promise<WireMessage[]> {
  const log = await harness.backend.log(COMPLETIONS);
  const body = log.at(index)!.body;
  return (typeof body === 'string' ? JSON.parse(body) : body).messages as WireMessage[];
}

const toolAnswers = (messages: WireMessage[]) => messages.filter((m) => m.role === 'tool').map((m) => m.content ?? '');

const lookAround = [
  { id: 'list', name: 'listProjectFiles', arguments: {} },
  { id: 'find', name: 'search', arguments: { searchQuery: 'keeper' } },
  { id: 'read', name: 'readFile', arguments: { fileId: CHAPTER } },
];
const edit = { id: 'edit', name: 'editDocument', arguments: { fileId: CHAPTER, old_string: OLD, new_string: NEW } };

describe('the agent chat', () => {
  it('reads freely, shows the edit before it is allowed, and a refusal changes nothing and tells the model', async () => {
    const page = await openChat('refuse@example.com');
    await harness.backend.script(COMPLETIONS, { toolCalls: lookAround }, { toolCalls: [edit] }, { content: 'As you wish.' });
    await send(page, 'Make the keeper faster.');

    // the reading calls ran without asking; their results are on their cards
    const card = approval(page);
    await card.waitFor({ timeout: 20_000 });
    const results = chat(page).locator('.tool-call-result');
    await expect.poll(() => results.count()).toBe(3);
    await expect(results.nth(2).innerText()).resolves.toContain('FILE: Chapter 1');

    // the card shows what would change: the words that go and those that come
    await expect(card.locator('.approval-name').innerText()).resolves.toBe('Edit Document');
    await expect(card.locator('.approval-description').innerText()).resolves.toBe('Edit text in "Chapter 1"');
    await card.locator('.diff-removed', { hasText: 'climbed' }).waitFor();
    await card.locator('.diff-added', { hasText: 'ran' }).waitFor();
    await card.getByRole('button', { name: 'Refuse' }).click();

    await chat(page).locator('.agent-message-assistant', { hasText: 'As you wish.' }).waitFor({ timeout: 20_000 });
    expect(toolAnswers(await sentMessages())).toEqual([expect.stringContaining('PROJECT FILES:'), expect.stringContaining('SEARCH RESULTS'), expect.stringContaining('FILE: Chapter 1'), 'Tool execution rejected by user']);
    await expect(editor(page).innerText()).resolves.toContain('The keeper climbed the stairs.');
    await expect(chat(page).getByRole('button', { name: 'Undo these changes' }).count()).resolves.toBe(0);
  });

  it('an allowed edit changes and saves the page, and one undo puts it back', async () => {
    const page = await openChat('allow@example.com');
    await harness.backend.script(COMPLETIONS, { toolCalls: lookAround }, { toolCalls: [edit] }, { content: 'Done.' });
    await send(page, 'Make the keeper faster.');
    await approval(page).getByRole('button', { name: 'Allow' }).click({ timeout: 20_000 });

    await editor(page).getByText('The keeper ran up the stairs.').waitFor({ timeout: 20_000 });
    await chat(page).locator('.agent-message-assistant', { hasText: 'Done.' }).waitFor();
    expect(toolAnswers(await sentMessages()).at(-1)).toBe('Successfully edited file "Chapter 1". The specified text has been replaced.');
    await expect.poll(async () => (await savesHolding(harness, 'ran up the stairs')).length, { timeout: 20_000 }).toBeGreaterThan(0);

    const before = (await savesHolding(harness, 'climbed the stairs')).length;
    await chat(page).getByRole('button', { name: 'Undo these changes' }).click();
    await editor(page).getByText('The keeper climbed the stairs.').waitFor();
    await expect.poll(async () => (await savesHolding(harness, 'climbed the stairs')).length, { timeout: 20_000 }).toBeGreaterThan(before);
    await expect(chat(page).getByRole('button', { name: 'Undo these changes' }).count()).resolves.toBe(0);
  });

  it("an undo takes back only the agent's edit: what the writer typed meanwhile stays, and so does a newer reply's edit", async () => {
    const DARK = '<p>The lamp was dark.</p>';
    const page = await openChat('undo-typing@example.com', '<p>The lamp needs oil.</p>', OLD + DARK);
    await openPage(page, 'Notes');
    await harness.backend.script(COMPLETIONS, { toolCalls: [edit] }, { content: 'Faster now.' });
    await send(page, 'Make the keeper faster.');
    await approval(page).waitFor({ timeout: 20_000 });

    // while the edit of "Chapter 1" waits for approval, the writer goes on writing in "Notes"
    await editor(page).click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Buy wicks.');
    await editor(page).getByText('The lamp needs oil. Buy wicks.').waitFor();
    await approval(page).getByRole('button', { name: 'Allow' }).click();
    await chat(page).locator('.agent-message-assistant', { hasText: 'Faster now.' }).waitFor({ timeout: 20_000 });

    // a newer reply edits another passage of the same page
    const light = { id: 'light', name: 'editDocument', arguments: { fileId: CHAPTER, old_string: DARK, new_string: '<p>The lamp burned bright.</p>' } };
    await harness.backend.script(COMPLETIONS, { toolCalls: [light] }, { content: 'Lit.' });
    await send(page, 'Light the lamp.');
    await approval(page).getByRole('button', { name: 'Allow' }).click({ timeout: 20_000 });
    await chat(page).locator('.agent-message-assistant', { hasText: 'Lit.' }).waitFor({ timeout: 20_000 });

    const undoButtons = chat(page).getByRole('button', { name: 'Undo these changes' });
    await expect(undoButtons.count()).resolves.toBe(2);
    await undoButtons.first().click();
    await chat(page).locator('.agent-undone').waitFor();
    await expect(undoButtons.count()).resolves.toBe(1);
    await expect(chat(page).locator('.agent-not-undone').count()).resolves.toBe(0);

    // the writer's typing is intact
    await expect(editor(page).innerText()).resolves.toContain('The lamp needs oil. Buy wicks.');
    // the older edit is gone, the newer one stays
    await openPage(page, 'Chapter 1');
    const chapter = await editor(page).innerText();
    expect(chapter).toContain('The keeper climbed the stairs.');
    expect(chapter).not.toContain('ran up the stairs');
    expect(chapter).toContain('The lamp burned bright.');
    // and so it is saved
    await expect
      .poll(async () => (await savesHolding(harness, 'climbed the stairs')).some((body) => body.includes('burned bright')), { timeout: 20_000 })
      .toBe(true);
    await expect.poll(async () => (await savesHolding(harness, 'Buy wicks.')).length, { timeout: 20_000 }).toBeGreaterThan(0);
  });

  it('a batch of three with one refused runs the other two and answers all three', async () => {
    const page = await openChat('batch@example.com');
    await harness.backend.script(
      COMPLETIONS,
      {
        toolCalls: [
          { id: 'sum', name: 'setFileSummary', arguments: { fileId: NOTES, summary: 'Oil for the lamp' } },
          { id: 'new', name: 'createFile', arguments: { title: 'Harbour map', summary: 'Where the boats lie' } },
          edit,
        ],
      },
      { content: 'Two of three done.' },
    );
    await send(page, 'Tidy up.');
    const card = approval(page);
    await card.getByText('wants to use 3 tools').waitFor({ timeout: 20_000 });
    // the new page and the summary are shown before anything happens
    await expect(card.locator('.approval-new-title').innerText()).resolves.toBe('Harbour map');
    await expect(card.locator('.approval-summary').allInnerTexts()).resolves.toEqual(['Summary: Oil for the lamp', 'Summary: Where the boats lie']);
    await card.getByRole('button', { name: 'Allow All (3)' }).waitFor();
    await card.locator('.approval-row', { hasText: 'Create File' }).locator('.q-checkbox').click();
    await card.getByRole('button', { name: 'Allow Selected (2)' }).click();

    await chat(page).locator('.agent-message-assistant', { hasText: 'Two of three done.' }).waitFor({ timeout: 20_000 });
    expect(toolAnswers(await sentMessages())).toEqual([
      'Successfully set summary for file "Notes". Summary: "Oil for the lamp"',
      'Successfully edited file "Chapter 1". The specified text has been replaced.',
      'Tool execution rejected by user',
    ]);
    await editor(page).getByText('The keeper ran up the stairs.').waitFor();
    expect((await readTree(page)).map((r) => r.title)).not.toContain('Harbour map');
  });

  it('a stop during an approval runs nothing, says so, and the next message still answers every call once', async () => {
    const page = await openChat('stop@example.com');
    await harness.backend.script(COMPLETIONS, { toolCalls: [edit] }, { content: 'Fine.' });
    await send(page, 'Edit it.');
    await approval(page).waitFor({ timeout: 20_000 });
    await chat(page).getByRole('button', { name: 'Stop' }).click();
    await chat(page).getByText('Agent execution was stopped by user.').waitFor();
    await expect(approval(page).count()).resolves.toBe(0);
    expect(await harness.backend.log(COMPLETIONS)).toHaveLength(1);
    await expect(editor(page).innerText()).resolves.toContain('The keeper climbed the stairs.');

    await send(page, 'Never mind.');
    await chat(page).locator('.agent-message-assistant', { hasText: 'Fine.' }).waitFor({ timeout: 20_000 });
    const messages = await sentMessages();
    const call = messages.findIndex((m) => m.tool_calls?.some((c) => c.id === 'edit'));
    expect(messages.filter((m) => m.tool_call_id === 'edit')).toHaveLength(1);
    expect(messages[call + 1]).toMatchObject({ role: 'tool', tool_call_id: 'edit', content: 'Tool execution rejected by user' });
  });

  it('arguments that are not JSON answer the model with an error and the chat goes on', async () => {
    const page = await openChat('badjson@example.com');
    await harness.backend.script(COMPLETIONS, { toolCalls: [{ id: 'broken', name: 'readFile', arguments: '{"fileId": ' }] }, { content: 'Let me retry.' });
    await send(page, 'Read the chapter.');
    await chat(page).locator('.agent-message-assistant', { hasText: 'Let me retry.' }).waitFor({ timeout: 20_000 });
    await chat(page).locator('.tool-call-result', { hasText: 'Error: The tool arguments are not valid JSON' }).waitFor();
    expect(toolAnswers(await sentMessages())).toEqual([expect.stringMatching(/^Error: The tool arguments are not valid JSON/)]);
  });

  it('markup in tool results and replies runs nothing, and links leave the application alone', async () => {
    const page = await openChat('markup@example.com', '<p>Oil<img src="x" onerror="window.__pwned = 1"></p>');
    await harness.backend.script(
      COMPLETIONS,
      { toolCalls: [{ id: 'peek', name: 'readFile', arguments: { fileId: NOTES } }] },
      { content: 'Found <img src=x onerror="window.__pwned = 2"> see [the guide](https://example.com/guide)' },
    );
    await send(page, 'What do the notes say?');
    const reply = chat(page).locator('.agent-message-assistant', { hasText: 'Found' });
    await reply.waitFor({ timeout: 20_000 });
    // the result is shown as the text it is
    await chat(page).locator('.tool-call-result', { hasText: 'onerror="window.__pwned = 1"' }).waitFor();
    await expect(reply.locator('img[onerror]').count()).resolves.toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();

    const url = page.url();
    const opened = page.context().waitForEvent('page');
    await reply.getByRole('link', { name: 'the guide' }).click();
    await opened;
    expect(page.url()).toBe(url);
  });

  it("a result card's \"Discuss\" entry starts a conversation with its text", async () => {
    const page = await openChat('handoff@example.com');
    await page.locator('#aiSwitch').getByRole('button', { name: 'Prompts' }).click();
    await harness.backend.script('Prompt/ChatPromptStream', { text: 'The keeper flew up the stairs.' });
    await harness.backend.script(COMPLETIONS, { content: 'Happy to talk about it.' });
    await editor(page).getByText('The keeper climbed the stairs.').click({ clickCount: 3 });
    await page.locator('.bubble-menu .q-btn:has(.mdi-creation-outline)').click();
    const selector = page.locator('.ai-menu-popup');
    await selector.locator('#promptSelectorCategories').getByText('Default', { exact: true }).click();
    await selector.getByRole('button', { name: /Rewrite/ }).click();
    await page.locator('.q-dialog').filter({ hasText: 'Rewrite prompt' }).getByRole('button', { name: 'Run Prompt' }).click();
    const card = page.locator('.prompts-tab .prompt-result').last();
    await card.locator('.diff-added').first().waitFor({ timeout: 15_000 });

    await card.locator('.prompt-result-copy-menu').click();
    await page.locator('.q-menu').getByText('Discuss this with AI agent').click();
    await chat(page).locator('.agent-message-assistant', { hasText: 'Happy to talk about it.' }).waitFor({ timeout: 20_000 });
    await chat(page).locator('.agent-message-user', { hasText: "Let's discuss this:" }).waitFor();
    const user = (await sentMessages()).find((m) => m.role === 'user')!;
    expect(user.content).toBe("Let's discuss this:\n\nThe keeper flew up the stairs.");
  });
});

// The server-side agent's chat as a writer uses it: the backend stand-in streams scripted agent
// events; the writer sees the reply, its tool calls, and the errors of a failed or broken stream.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { openCloudProject, PASSWORD, selectPage, signIn } from '../lib/writer.ts';
import { createVerifiedUser } from '../../stand-ins/lib/identityClient.ts';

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

const STREAM = 'deepagent/tolvane_agent/stream';

async function storeProject(idToken: string, name: string): Promise<void> {
  const projectId = randomUUID();
  const files = [{ id: randomUUID(), title: 'Chapter 1', content: '<p>The keeper climbed the stairs.</p>', order: 0, parentId: null, expanded: true }];
  const record = {
    projectName: name,
    projectId,
    data: { projectId, projectName: name, projectType: 'story', projectSettings: { syncToCloud: true }, variables: [], files },
    userSettings: {},
  };
  const answer = await fetch(`${harness.standIns.backend.url}Project/Projects`, {
    method: 'POST',
    headers: { Authorization: idToken, 'Content-Type': 'application/json' },
    body: JSON.stringify(record),
  });
  if (!answer.ok) throw new Error(`storing the project: ${answer.status} ${await answer.text()}`);
}

const chat = (page: Page): Locator => page.locator('.deep-agent-chat');

async function openDeepAgent(email: string): Promise<Page> {
  const user = await createVerifiedUser(harness.standIns.identity.url, email, PASSWORD);
  await storeProject(user.idToken, 'Lighthouse');
  const { page } = await harness.openApp({ browser: await harness.openBrowser() });
  await signIn(page, { email, password: PASSWORD });
  await openCloudProject(page, 'Lighthouse');
  await selectPage(page, 'Chapter 1');
  await page.locator('#aiSwitch').getByRole('button', { name: 'Chat' }).click();
  await page.getByRole('button', { name: /Deep Agent/ }).first().click();
  await chat(page).getByText('Deep Agent Chat:').waitFor();
  return page;
}

async function send(page: Page, text: string): Promise<void> {
  const box = chat(page).locator('.deep-agent-input textarea');
  await box.fill(text);
  await box.press('Enter');
}

const message = (page: Page, role: string) => chat(page).locator(`.deep-agent-message-${role}`);
const metadata = { ls_provider: 'openai', ls_model_name: 'stand-in-model', langgraph_node: 'model' };
const piece = (content: unknown[], extra: Record<string, unknown> = {}) => ({
  data: { type: 'messages', token: { type: 'AIMessageChunk', id: 'run-1', content, tool_call_chunks: [], ...extra }, metadata },
});

describe('the deep agent chat', () => {
  it('shows the reply, its tool calls and an error event in the order they came, and sends the thread', async () => {
    const page = await openDeepAgent('deep-order@example.com');
    await harness.backend.script(STREAM, {
      events: [
        { data: { type: 'status', message: 'Reading the project' } },
        piece([{ type: 'text', text: 'I read your ' }], { tool_call_chunks: [{ index: 0, name: 'read_file', id: 't1', args: '{"file_path":' }] }),
        piece([], { tool_call_chunks: [{ index: 0, args: '"C:\\\\book\\\\notes\\\\plan.md"}' }] }),
        { data: { error: 'Search tool failed' } },
        piece(['plan. See [the guide](https://example.com/guide).'], { usage_metadata: { total_tokens: 42 } }),
        { data: { tokens: 42, finish_reason: 'stop' } },
      ],
    });
    await send(page, 'What should chapter two hold?');

    await message(page, 'assistant').getByText('total tokens').waitFor({ timeout: 20_000 });
    const texts = await chat(page).locator('.deep-agent-message').allInnerTexts();
    expect(texts.map((t) => t.replace(/\s+/g, ' ').trim())).toEqual([
      'What should chapter two hold?',
      'Deep Agent I read your plan. See the guide. Read File book/notes/plan 42 total tokens',
      'Error: Search tool failed',
    ]);
    const sent = JSON.parse((await harness.backend.log(STREAM)).at(-1)!.body as string);
    expect(sent).toMatchObject({ query: 'What should chapter two hold?', thread_id: expect.stringMatching(/^thread-\d+$/) });
    expect(sent.context_info).toContain('Chapter 1');

    // a link in the reply opens beside the application, which stays where it is
    const at = page.url();
    // no network here: the outside site answers from the test
    await page.context().route('https://example.com/**', (route) => route.fulfill({ body: 'guide', contentType: 'text/plain' }));
    const opened = page.context().waitForEvent('page');
    await message(page, 'assistant').getByRole('link', { name: 'the guide' }).click();
    await expect(opened.then((p) => p.url())).resolves.toContain('example.com/guide');
    expect(page.url()).toBe(at);
  });

  it.each([
    ['a 500 answer', { status: 500, body: 'Agent is down' }, 'Connection error: HTTP error in SSE streaming. Status: 500. Details: Agent is down'],
    ['a dropped connection', { events: [piece(['Half a rep']), piece(['ly']), piece(['never'])], breakAfterChunks: 1 }, /^Connection error: .+/],
  ])('%s ends the turn with the connection error, and the writer can send again', async (_name, answer, expected) => {
    const page = await openDeepAgent(`deep-${randomUUID().slice(0, 8)}@example.com`);
    await harness.backend.script(STREAM, answer, { events: [piece(['Back again.'])] });
    await send(page, 'Hello?');
    const error = message(page, 'system');
    await error.waitFor({ timeout: 20_000 });
    if (typeof expected === 'string') expect((await error.innerText()).trim()).toBe(expected);
    else expect((await error.innerText()).trim()).toMatch(expected);
    await chat(page).locator('[data-test="deep-agent-status"]', { hasText: 'Connection error' }).waitFor();

    await send(page, 'Try once more');
    // the server reuses its message id: the new turn still gets a reply of its own
    const reply = message(page, 'assistant').last();
    await reply.getByText('Back again.').waitFor({ timeout: 20_000 });
    expect((await reply.innerText()).replace(/\s+/g, ' ').trim()).toBe('Deep Agent Back again.');
    const threads = (await harness.backend.log(STREAM)).map((r) => JSON.parse(r.body as string).thread_id);
    expect(new Set(threads).size).toBe(1);
  });
});

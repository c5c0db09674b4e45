// A paragraph agent as a writer runs it from the editor's "Agents" menu: the backend stand-in
// answers each marked paragraph's prompt; the writer accepts one proposal in the widget beside
// the text and skips the next.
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

const STREAM = 'Prompt/ChatPromptStream';
const model = {
  id: 'cloud_writer', name: 'Tolvane Writer', modelName: 'tolvane-writer', type: 'cloud', enabled: true, downloaded: true,
  args: { apiCallType: 'chat', inferenceEngine: '' }, contextSize: 32768, defaultTemperature: 0.7, defaultMaxTokens: 200, promptTimes: 1,
};
const rewrite = {
  id: 'rewrite', enabled: true, title: 'Rewrite', modelId: model.id, promptType: 'selection', promptStyle: 'change', tabId: 1,
  overrideSystemPrompt: true, systemPrompt: 'You help a novelist.', userPrompt: 'Rewrite: $selection', parameters: [], settings: {},
};
const lineEditor = { id: 'line-editor', title: 'Line Editor', description: 'Follows // notes', promptId: 'rewrite', ignoreResultText: 'OK', isIndependent: false, searchPrefix: '//' };

async function storeProject(idToken: string): Promise<void> {
  const projectId = randomUUID();
  const content = '<p>The night was long.</p><p>// make the keeper faster</p><p>// make the sea calmer</p>';
  const record = {
    projectName: 'Lighthouse',
    projectId,
    data: { projectId, projectName: 'Lighthouse', projectType: 'story', projectSettings: { syncToCloud: true }, variables: [], files: [{ id: randomUUID(), title: 'Chapter 1', content, order: 0, parentId: null, expanded: true }] },
    userSettings: { models: [model], prompts: [rewrite], projectAgents: [lineEditor] },
  };
  const answer = await fetch(`${harness.standIns.backend.url}Project/Projects`, {
    method: 'POST',
    headers: { Authorization: idToken, 'Content-Type': 'application/json' },
    body: JSON.stringify(record),
  });
  if (!answer.ok) throw new Error(`storing the project: ${answer.status} ${await answer.text()}`);
}

const editor = (page: Page): Locator => page.locator('.text-editor-base .tiptap');
const widget = (page: Page): Locator => page.locator('.agent-confirmation-widget');

describe('a paragraph agent', () => {
  it('proposes for each marked paragraph; the accepted one lands in its paragraph, the skipped one stays', async () => {
    const user = await createVerifiedUser(harness.standIns.identity.url, 'paragraphs@example.com', PASSWORD);
    await storeProject(user.idToken);
    const { page } = await harness.openApp({ browser: await harness.openBrowser() });
    await signIn(page, { email: 'paragraphs@example.com', password: PASSWORD });
    await openCloudProject(page, 'Lighthouse');
    await selectPage(page, 'Chapter 1');
    await harness.backend.script(STREAM, { text: 'The keeper ran up the stairs.' }, { text: 'The sea lay still.' });

    await page.locator('#agentSelector').click();
    await page.getByText('Line Editor').click();
    await page.getByRole('button', { name: 'Run Agent' }).click();

    await editor(page).getByText('// make the keeper faster').click();
    await widget(page).locator('.diff-added', { hasText: 'keeper' }).first().waitFor({ timeout: 20_000 });
    await expect(widget(page).innerText()).resolves.toContain('Line Editor suggestions:');
    await widget(page).getByRole('button', { name: 'Accept' }).click();
    await editor(page).getByText('The keeper ran up the stairs.').waitFor();

    await editor(page).getByText('// make the sea calmer').click();
    await widget(page).getByText('lay still').waitFor({ timeout: 20_000 });
    await widget(page).getByRole('button', { name: 'Skip paragraph' }).click();
    await widget(page).waitFor({ state: 'detached' });

    const paragraphs = await editor(page).locator('p').allInnerTexts();
    expect(paragraphs).toEqual(['The night was long.', 'The keeper ran up the stairs.', '// make the sea calmer']);
    const sent = (await harness.backend.log(STREAM)).map((r) => String(r.body));
    expect(sent).toHaveLength(2);
    expect(sent[0]).toContain('make the keeper faster');
    expect(sent[1]).toContain('make the sea calmer');
  });
});

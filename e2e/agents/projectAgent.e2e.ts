// A paragraph agent as a writer runs it from the editor's "Agents" menu: the backend stand-in
// answers each marked paragraph's prompt; the writer accepts one proposal in the widget beside
// the text and skips the next.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { notification, openCloudProject, PASSWORD, selectPage, signIn } from '../lib/writer.ts';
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

const CHAPTER_1 = '<p>The night was long.</p><p>// make the keeper faster</p><p>// make the sea calmer</p>';

async function storeProject(idToken: string, pages: { title: string; content: string }[]): Promise<void> {
  const projectId = randomUUID();
  const files = pages.map((p, order) => ({ id: randomUUID(), title: p.title, content: p.content, order, parentId: null, expanded: true }));
  const record = {
    projectName: 'Lighthouse',
    projectId,
    data: { projectId, projectName: 'Lighthouse', projectType: 'story', projectSettings: { syncToCloud: true }, variables: [], files },
    userSettings: { models: [model], prompts: [rewrite], projectAgents: [lineEditor] },
  };
  const answer = await fetch(`${harness.standIns.backend.url}Project/Projects`, {
    method: 'POST',
    headers: { Authorization: idToken, 'Content-Type': 'application/json' },
    body: JSON.stringify(record),
  });
  if (!answer.ok) throw new Error(`storing the project: ${answer.status} ${await answer.text()}`);
}

let attempts = 0;

/** A new writer signs in, opens "Chapter 1" of the stored project and runs the Line Editor on it. */
async function runLineEditor(
  email: string,
  pages: { title: string; content: string }[],
  answers: { text: string }[],
  viewport?: { width: number; height: number },
): Promise<Page> {
  // an address of this attempt: a retry signs up again
  email = email.replace('@', `-${++attempts}@`);
  const user = await createVerifiedUser(harness.standIns.identity.url, email, PASSWORD);
  await storeProject(user.idToken, pages);
  const { page } = await harness.openApp({ browser: await harness.openBrowser() });
  if (viewport) await page.setViewportSize(viewport);
  await signIn(page, { email, password: PASSWORD });
  await openCloudProject(page, 'Lighthouse');
  await selectPage(page, 'Chapter 1');
  await harness.backend.script(STREAM, ...answers);
  await page.locator('#agentSelector').click();
  await page.getByText('Line Editor').click();
  await page.getByRole('button', { name: 'Run Agent' }).click();
  return page;
}

const editor = (page: Page): Locator => page.locator('.text-editor-base .tiptap');
const widget = (page: Page): Locator => page.locator('.agent-confirmation-widget');

describe('a paragraph agent', () => {
  it('proposes for each marked paragraph; the accepted one lands in its paragraph, the skipped one stays', async () => {
    const page = await runLineEditor('paragraphs@example.com', [{ title: 'Chapter 1', content: CHAPTER_1 }], [
      { text: 'The keeper ran up the stairs.' },
      { text: 'The sea lay still.' },
    ]);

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

  it('a proposal belongs to its page: after switching to another page there is nothing to accept in it', async () => {
    // the second page's text lies at the positions the first page's proposal covers
    const chapter2 = '<p>The morning came early.</p><p>Gulls circled the lamp room all day long.</p>';
    const page = await runLineEditor(
      'switching@example.com',
      [{ title: 'Chapter 1', content: CHAPTER_1 }, { title: 'Chapter 2', content: chapter2 }],
      [{ text: 'The keeper ran up the stairs.' }],
    );
    await editor(page).getByText('// make the keeper faster').click();
    await widget(page).getByRole('button', { name: 'Accept' }).waitFor({ timeout: 20_000 });

    // the notice shows a moment only, while the checks below take seconds on a loaded machine
    const stopped = notification(page, 'Agent stopped: the page it worked on was closed').waitFor();
    stopped.catch(() => undefined); // awaited below; a check failing first must not leave it unhandled
    await selectPage(page, 'Chapter 2');
    for (const text of ['The morning came early.', 'Gulls circled the lamp room all day long.']) {
      await editor(page).getByText(text).click();
      await page.waitForTimeout(400);
      await expect(widget(page).count()).resolves.toBe(0);
    }
    await expect(editor(page).locator('p').allInnerTexts()).resolves.toEqual(['The morning came early.', 'Gulls circled the lamp room all day long.']);
    await expect(page.getByRole('button', { name: 'Stop AI Agent' }).count()).resolves.toBe(0);
    await stopped;

    // back on its own page the proposal is gone too, and the page is as it was
    await selectPage(page, 'Chapter 1');
    await editor(page).getByText('// make the keeper faster').click();
    await page.waitForTimeout(400);
    await expect(widget(page).count()).resolves.toBe(0);
    await expect(editor(page).locator('p').allInnerTexts()).resolves.toEqual(['The night was long.', '// make the keeper faster', '// make the sea calmer']);
  });

  it('the proposal card and its Accept button stay inside a 1024×768 and an 800×600 window', async () => {
    const long = '// make the keeper faster as he climbs the winding stairs of the old lighthouse in the storm, lamp in hand, and never stops';
    const page = await runLineEditor(
      'small-window@example.com',
      [{ title: 'Chapter 1', content: `<p>The night was long.</p><p>${long}</p>` }],
      [{ text: 'The keeper ran up the winding stairs of the old lighthouse, lamp in hand, without a pause.' }],
      { width: 1024, height: 768 },
    );
    // without the AI panel the page's text reaches the window's right edge
    await page.locator('[aria-label="Toggle the AI panel"]').click();

    for (const size of [{ width: 1024, height: 768 }, { width: 800, height: 600 }]) {
      await page.setViewportSize(size);
      // the cursor near the right end of the instruction's first line, where the card opens nearest the
      // edge (a few characters back: at the line's very end the cursor also stands for the next line's start)
      await editor(page).locator('p', { hasText: 'make the keeper faster' }).click({ position: { x: 60, y: 8 } });
      await page.keyboard.press('End');
      for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowLeft');
      const accept = widget(page).getByRole('button', { name: 'Accept', disabled: false });
      await accept.waitFor({ timeout: 20_000 });
      // the panel moves into place after it shows
      await page.waitForTimeout(400);
      await page.screenshot({ path: `test-results/agent-widget-${size.width}x${size.height}.png` });
      for (const element of [accept, widget(page)]) {
        const b = (await element.boundingBox())!;
        expect(b.x).toBeGreaterThanOrEqual(0);
        expect(b.y).toBeGreaterThanOrEqual(0);
        expect(b.x + b.width).toBeLessThanOrEqual(size.width);
        expect(b.y + b.height).toBeLessThanOrEqual(size.height);
      }
      // the card is no wider than the panel that places it, so the panel's placement holds for all of it
      const host = (await page.locator('.agent-widget-host').boundingBox())!;
      const card = (await widget(page).boundingBox())!;
      expect(card.x).toBeGreaterThanOrEqual(host.x);
      expect(card.x + card.width).toBeLessThanOrEqual(host.x + host.width + 0.5);
      const inline = widget(page).locator('.widget-inline');
      await expect(inline.evaluate((el) => [...el.classList])).resolves.toEqual(expect.arrayContaining(['write-serif', 'write-medium']));
    }
  });
});

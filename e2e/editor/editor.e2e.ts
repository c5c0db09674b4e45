// The page editor in the browser: what typing marks unsaved, undo kept to its own page, and the
// ghost-text suggestion from the writer's "Auto Complete" prompt streamed by the backend.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { createVerifiedUser } from '../../stand-ins/lib/identityClient.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const PASSWORD = 'Secret123';
const STREAM = 'Prompt/ChatPromptStream';

const row = (page: Page, title: string): Locator => page.locator('#files [data-file-id]', { hasText: title }).first();
const ghost = (page: Page): Locator => page.locator('.tiptap .is-autocomplete-widget');

/** A new writer in a browser of their own, with a story project open. */
async function openStory(email: string): Promise<Page> {
  await createVerifiedUser(harness.standIns.identity.url, email, PASSWORD);
  const browser = await harness.openBrowser();
  const { page } = await harness.openApp({ browser });
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Login' }).click();
  await page.getByText(`Logged in as ${email}`).waitFor();
  await page.getByLabel('Enter Project Name...').fill('Harbour');
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.locator('.template-card').first().click();
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('button', { name: 'Skip' }).click();
  await page.getByRole('button', { name: 'Create Project' }).click();
  await row(page, 'Chapter 1').waitFor();
  return page;
}

interface PageState {
  title: string;
  content: string;
  dirty: boolean;
}

/** Every page of the open project as the store holds it. */
function pages(page: Page): Promise<PageState[]> {
  return page.evaluate(() => {
    type Node = { title: string; content?: string | null; dirty?: boolean; children?: Node[] };
    const store = window.__TOLVANE_TEST__?.store.state.value as { files?: { files: Node[] } } | undefined;
    const out: { title: string; content: string; dirty: boolean }[] = [];
    const walk = (nodes: Node[]) => {
      for (const node of nodes) {
        out.push({ title: node.title, content: node.content ?? '', dirty: !!node.dirty });
        walk(node.children ?? []);
      }
    };
    walk(store?.files?.files ?? []);
    return out;
  });
}

async function pageNamed(page: Page, title: string): Promise<PageState> {
  const found = (await pages(page)).find((p) => p.title === title);
  if (!found) throw new Error(`no page "${title}"`);
  return found;
}

const dirtyTitles = async (page: Page) => (await pages(page)).filter((p) => p.dirty).map((p) => p.title);

/** Bodies of what the app sent to the backend other than prompt runs, that hold a text. */
async function savesHolding(text: string): Promise<string[]> {
  const log = await harness.backend.log();
  return log.filter((r) => !r.path.startsWith('Prompt/') && r.body.includes(text)).map((r) => r.body);
}

/** The writer gets a cloud model and a prompt in the "Auto Complete" role. */
async function giveAutocompletePrompt(page: Page) {
  await page.evaluate(() => {
    type Prompts = {
      models: Record<string, unknown>[];
      addNewPrompt(modelId: string, options: Record<string, string>): { id: string };
      addPredefinedPrompt(role: string, id: string): void;
    };
    const pinia = window.__TOLVANE_TEST__!.store as unknown as { _s: Map<string, unknown> };
    const prompts = pinia._s.get('prompts') as Prompts;
    prompts.models.push({
      id: 'cloud_writer',
      name: 'Tolvane Writer',
      modelName: 'tolvane-writer',
      type: 'cloud',
      enabled: true,
      downloaded: true,
      args: { apiCallType: 'chat', inferenceEngine: '' },
      contextSize: 32768,
      defaultTemperature: 0.7,
      defaultMaxTokens: 200,
    });
    const prompt = prompts.addNewPrompt('cloud_writer', {
      promptName: 'Continue the sentence',
      promptType: 'insert',
      userPrompt: 'Continue this text: $textBefore',
    });
    prompts.addPredefinedPrompt('Auto Complete', prompt.id);
  });
}

async function writeIn(page: Page, title: string, text: string) {
  await row(page, title).click();
  const editor = page.locator('.tiptap');
  await editor.click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

describe('the page editor', () => {
  it('marks a page unsaved once per change and keeps undo to the page it belongs to', async () => {
    const page = await openStory('undo@example.com');
    await row(page, 'Chapter 1').click();
    await page.locator('.tiptap').waitFor();
    // opening a page is no change: whatever the creation left unsaved is sent and nothing comes back
    await expect.poll(() => dirtyTitles(page), { timeout: 15000 }).toEqual([]);

    await page.locator('.tiptap').click();
    await page.keyboard.type('The harbour slept.');
    expect(await dirtyTitles(page)).toEqual(['Chapter 1']);

    // once saved the page stays clean: the editor writes nothing back by itself
    await expect.poll(async () => (await savesHolding('The harbour slept.')).length, { timeout: 15000 }).toBeGreaterThan(0);
    await expect.poll(() => dirtyTitles(page), { timeout: 15000 }).toEqual([]);
    const sent = (await savesHolding('The harbour slept.')).length;
    await page.waitForTimeout(4000); // longer than the quick save's 3 s
    expect(await dirtyTitles(page)).toEqual([]);
    expect((await savesHolding('The harbour slept.')).length).toBe(sent);

    // undo on another page finds no history of the first one
    const before = await pageNamed(page, 'Act 3');
    await row(page, 'Act 3').click();
    await expect.poll(() => page.locator('.tiptap').innerText()).not.toContain('harbour');
    await page.locator('.tiptap').click();
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    await page.waitForTimeout(600);
    expect(await page.locator('.tiptap').innerText()).not.toContain('harbour');
    expect(await pageNamed(page, 'Act 3')).toEqual(before);
    expect(await pageNamed(page, 'Chapter 1')).toMatchObject({ dirty: false, content: expect.stringContaining('The harbour slept.') });
    expect(await dirtyTitles(page)).toEqual([]);
  });

  it('shows the suggestion after the pause, accepts it with Tab and never saves it as ghost text', async () => {
    const page = await openStory('ghost@example.com');
    await giveAutocompletePrompt(page);
    // the answer's own leading space has to survive: it is what parts it from the last word
    await harness.backend.script(STREAM, { text: ' a lantern swung on the quay' }, { text: 'X' });
    const asked = (await harness.backend.log(STREAM)).length;

    await writeIn(page, 'Chapter 1', 'By night');
    await expect(ghost(page).textContent({ timeout: 10000 })).resolves.toBe(' a lantern swung on the quay');
    // quick typing asks once, 400 ms after the last key, with the text before the cursor
    const requests = (await harness.backend.log(STREAM)).slice(asked);
    expect(requests).toHaveLength(1);
    expect(requests[0].body).toContain('By night');

    // the shown suggestion is not part of the page
    await page.waitForTimeout(4000); // a quick save passes
    expect(await savesHolding('lantern')).toEqual([]);
    expect((await pageNamed(page, 'Chapter 1')).content).not.toContain('lantern');
    expect(await dirtyTitles(page)).toEqual([]);

    await page.keyboard.press('Tab');
    await expect.poll(() => page.locator('.tiptap').innerText()).toContain('By night a lantern swung on the quay');
    await expect.poll(() => ghost(page).count()).toBe(0);
    // the cursor ends after the accepted words
    await page.keyboard.type('.');
    await expect.poll(() => page.locator('.tiptap').innerText()).toContain('a lantern swung on the quay.');
    await expect.poll(async () => (await savesHolding('By night a lantern swung on the quay.')).length, { timeout: 15000 }).toBeGreaterThan(0);
    expect((await pageNamed(page, 'Chapter 1')).content).not.toContain('is-autocomplete-widget');
  });

  it('drops an answer that arrives after the writer typed on', async () => {
    const page = await openStory('late@example.com');
    await giveAutocompletePrompt(page);
    await harness.backend.script(STREAM, { text: 'stale words', delayMs: 3000 }, { text: 'fresh words' });
    const asked = (await harness.backend.log(STREAM)).length;

    await writeIn(page, 'Chapter 1', 'Rain fell ');
    await expect.poll(async () => (await harness.backend.log(STREAM)).length - asked, { timeout: 10000 }).toBe(1);
    await page.keyboard.type('hard ');
    await expect(ghost(page).textContent({ timeout: 10000 })).resolves.toBe('fresh words');

    // the slow answer for "Rain fell " comes in and is not shown
    await page.waitForTimeout(3500);
    expect(await ghost(page).textContent()).toBe('fresh words');
    expect(await page.locator('.tiptap').innerText()).not.toContain('stale');
    await page.keyboard.press('Tab');
    await expect.poll(() => page.locator('.tiptap').innerText()).toContain('Rain fell hard fresh words');
    expect(await page.locator('.tiptap').innerText()).not.toContain('stale');
  });
});

// The page editor in the browser: what typing marks unsaved, undo kept to its own page, and the
// ghost-text suggestion from the writer's "Auto Complete" prompt streamed by the backend.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import llamaTokenizer from 'llama-tokenizer-js';
import { startHarness, type Harness } from '../lib/harness.ts';
import {
  changeCloudSettings,
  createProject,
  editorText,
  newWriter,
  openCloudProject,
  openSignedIn,
  row,
  savesHolding as savedHolding,
  selectPage,
  typeInEditor,
  unsavedTitles,
  type Writer,
} from '../lib/writer.ts';

/** Bodies of what the app sent to the backend other than prompt runs, that hold a text. */
const savesHolding = (text: string) => savedHolding(harness, text);

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const STREAM = 'Prompt/ChatPromptStream';

const ghost = (page: Page): Locator => page.locator('.tiptap .is-autocomplete-widget');

/** A new writer in a browser of their own, with a story project open. */
async function openStory(email: string): Promise<{ page: Page; writer: Writer }> {
  const writer = await newWriter(harness, email);
  const { page } = await openSignedIn(harness, { writer });
  await createProject(page, { name: 'Harbour', template: 'Fiction', importPrompts: false });
  await row(page, 'Chapter 1').waitFor();
  return { page, writer };
}

/** The text the editor shows for a page, opened from the tree. */
async function shownText(page: Page, title: string): Promise<string> {
  await selectPage(page, title);
  return editorText(page);
}

/**
 * The writer's project gets a cloud model and a prompt in the "Auto Complete" role, saved from
 * another device; the page opens the project again to take them.
 */
async function giveAutocompletePrompt(page: Page, writer: Writer) {
  // the project reaches the backend first, so its upload cannot overwrite these
  await expect.poll(async () => (await harness.backend.log('Project/Projects')).some((r) => r.method === 'POST'), { timeout: 15000 }).toBe(true);
  await changeCloudSettings(harness, writer, 'Harbour', (settings) => {
    const models = Array.isArray(settings.models) ? settings.models : [];
    const prompts = Array.isArray(settings.prompts) ? settings.prompts : [];
    const roles = Array.isArray(settings.predefinedPromptInstances) ? settings.predefinedPromptInstances : [];
    settings.models = [
      ...models,
      {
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
      },
    ];
    settings.prompts = [
      ...prompts,
      {
        id: 'continue-sentence',
        enabled: true,
        title: 'Continue the sentence',
        modelId: 'cloud_writer',
        promptType: 'insert',
        userPrompt: 'Continue this text: $textBefore',
        systemPrompt: '',
        category: '',
        folder: '',
        parameters: [],
        settings: {},
      },
    ];
    settings.predefinedPromptInstances = [...roles, { promptType: 'Auto Complete', promptId: 'continue-sentence', promptHint: '' }];
  });
  await page.reload();
  await openCloudProject(page, 'Harbour');
}

async function writeIn(page: Page, title: string, text: string) {
  await selectPage(page, title);
  await typeInEditor(page, text);
}

describe('the page editor', () => {
  it('marks a page unsaved once per change and keeps undo to the page it belongs to', async () => {
    const { page } = await openStory('undo@example.com');
    await selectPage(page, 'Chapter 1');
    // opening a page is no change: whatever the creation left unsaved is sent and nothing comes back
    await expect.poll(() => unsavedTitles(page), { timeout: 15000 }).toEqual([]);

    // the quick save may clear the mark soon after the last key: every mark shown is recorded
    await page.evaluate(() => {
      const seen = new Set<string>();
      (window as unknown as { unsavedSeen: Set<string> }).unsavedSeen = seen;
      const record = () => {
        for (const row of document.querySelectorAll('#files [data-file-id]')) {
          if ([...row.querySelectorAll(':scope > span')].some((s) => s.textContent?.trim() === '*')) {
            seen.add((row.querySelector('.ellipsis')?.textContent ?? '').trim());
          }
        }
      };
      new MutationObserver(record).observe(document.querySelector('#files')!, { subtree: true, childList: true, characterData: true });
    });
    await typeInEditor(page, 'The harbour slept.');
    expect(await page.evaluate(() => [...(window as unknown as { unsavedSeen: Set<string> }).unsavedSeen])).toEqual(['Chapter 1']);

    // once saved the page stays clean: the editor writes nothing back by itself
    await expect.poll(async () => (await savesHolding('The harbour slept.')).length, { timeout: 15000 }).toBeGreaterThan(0);
    await expect.poll(() => unsavedTitles(page), { timeout: 15000 }).toEqual([]);
    const sent = (await savesHolding('The harbour slept.')).length;
    await page.waitForTimeout(4000); // longer than the quick save's 3 s
    expect(await unsavedTitles(page)).toEqual([]);
    expect((await savesHolding('The harbour slept.')).length).toBe(sent);

    // undo on another page finds no history of the first one
    const before = await shownText(page, 'Act 3');
    expect(before).not.toContain('harbour');
    await page.locator('.tiptap').click();
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    await page.waitForTimeout(600);
    expect(await editorText(page)).toBe(before);
    expect(await unsavedTitles(page)).toEqual([]);
    expect(await shownText(page, 'Chapter 1')).toContain('The harbour slept.');
    expect(await unsavedTitles(page)).toEqual([]);
    expect((await savesHolding('The harbour slept.')).length).toBe(sent);
  });

  it('shows the suggestion after the pause, accepts it with Tab and never saves it as ghost text', async () => {
    const { page, writer } = await openStory('ghost@example.com');
    await giveAutocompletePrompt(page, writer);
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
    expect(await unsavedTitles(page)).toEqual([]);

    await page.keyboard.press('Tab');
    await expect.poll(() => page.locator('.tiptap').innerText()).toContain('By night a lantern swung on the quay');
    await expect.poll(() => ghost(page).count()).toBe(0);
    // the cursor ends after the accepted words
    await page.keyboard.type('.');
    await expect.poll(() => page.locator('.tiptap').innerText()).toContain('a lantern swung on the quay.');
    await expect.poll(async () => (await savesHolding('By night a lantern swung on the quay.')).length, { timeout: 15000 }).toBeGreaterThan(0);
    expect(await savesHolding('is-autocomplete-widget')).toEqual([]);
  });

  it('drops an answer that arrives after the writer typed on', async () => {
    const { page, writer } = await openStory('late@example.com');
    await giveAutocompletePrompt(page, writer);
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

  it("shows the open page's token count as the tokenizer counts its text, and follows the writer's typing", async () => {
    const { page, console } = await openSignedIn(harness, { writer: await newWriter(harness, 'tokens@example.com') });
    await createProject(page, { name: 'Harbour', template: 'Fiction', importPrompts: false });
    await selectPage(page, 'Chapter 1');
    const info = page.locator('.page-info');
    const shownCount = async () => {
      await info.hover();
      return (await info.innerText()).trim();
    };
    const expected = async () => `~${llamaTokenizer.encode(await page.locator('.tiptap').innerHTML()).length} tokens`;
    await typeInEditor(page, 'The keeper climbed the stairs.');
    await expect.poll(async () => (await shownCount()) === (await expected()), { timeout: 10000 }).toBe(true);
    const first = await shownCount();
    await typeInEditor(page, ' Naïve gulls 😀 waited on the salt rails.');
    await expect.poll(async () => (await shownCount()) === (await expected()), { timeout: 10000 }).toBe(true);
    expect(await shownCount()).not.toBe(first);
    // the worker's script loaded: the counts were not left to the page's own thread
    expect(console.filter((line) => line.includes('[Tokens]'))).toEqual([]);
  });
});

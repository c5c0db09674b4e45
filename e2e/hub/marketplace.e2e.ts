// The marketplace as a writer meets it: browse the hub's pages, open a pack's card, import a pack
// of packs with its progress, see it "Imported", import it again without doubling anything, then
// run one of the imported prompts.
import { afterAll, beforeAll, beforeEach, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { captionsShown, createProject, dialog, editor, notification, notifications, openSignedIn, recordCaptions, typeInEditor, selectPage, type Writer } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});
// a retry starts without what the failed try left queued or logged
beforeEach(async () => {
  harness.standIns.providers.reset();
  await harness.backend.reset();
  await harness.content.reset();
});

const hub = (page: Page) => page.locator('.prompt-marketplace');
const card = (page: Page, name: string): Locator =>
  hub(page).locator('.hub-card', { has: page.locator('.hub-card-name', { hasText: name }) });
const menu = (page: Page, label: string) => hub(page).locator('.hub-menu .q-item', { hasText: label });

async function openHub(page: Page) {
  await page.locator('#hubButton').click();
  await hub(page).getByText('Welcome to Tolvane Hub').waitFor();
}

async function importStarterPack(page: Page) {
  await card(page, 'Tolvane Starter Pack').getByRole('button', { name: 'Import' }).click();
  const confirm = dialog(page, 'Do you want to import Tolvane Starter Pack?');
  await confirm.getByRole('button', { name: 'OK' }).click();
}

/** The writer's saved settings of the project at the backend. */
async function savedSettings(writer: Writer, name: string): Promise<Record<string, unknown>> {
  const call = async <T>(path: string): Promise<T> => {
    const answer = await fetch(`${harness.settings.backendBaseUrl}${path}`, { headers: { Authorization: writer.idToken } });
    if (!answer.ok) throw new Error(`${path}: ${answer.status}`);
    return (await answer.json()) as T;
  };
  const projects = await call<{ projectId: string; projectName: string }[]>('Project/Projects');
  const project = projects.find((p) => p.projectName === name);
  if (!project) throw new Error(`no project ${name}`);
  const record = await call<{ userSettings: Record<string, unknown> | null }>(`Project/Projects/${project.projectId}`);
  return record.userSettings ?? {};
}

const idsOf = (list: unknown) => (Array.isArray(list) ? list.map((entry) => (entry as { id?: string }).id) : []);
const countOf = (ids: unknown[], id: string) => ids.filter((x) => x === id).length;

it('imports a pack of packs from the hub once, however often it is imported, and its prompt runs', async () => {
  const { page, writer } = await openSignedIn(harness);
  const project = 'Hub Harbour';
  await createProject(page, { name: project, importPrompts: false });

  await openHub(page);
  // published packs only, the featured one first, with its picture in card size
  await card(page, 'Tolvane Starter Pack').waitFor();
  await expect(hub(page).locator('.hub-card-name').allInnerTexts()).resolves.toEqual(['Tolvane Starter Pack', 'Local Writer Pack']);
  const starter = card(page, 'Tolvane Starter Pack');
  await starter.getByText('Featured').waitFor();
  await expect(starter.locator('img').getAttribute('src')).resolves.toBe(
    `${harness.settings.contentAssetBaseUrl}0b8f4c2e-5d1a-4e7b-9c3f-2a6d8e1f7b01?width=360&height=180&fit=cover`,
  );
  // the card lists its prompts and opens its tips
  await starter.getByText('Scene Critic', { exact: true }).waitFor();
  await starter.getByText('Tips / Usage:').click();
  await starter.getByText('Imported automatically into new projects when recommended prompts are on.').waitFor();

  // without a model the prompt packs cannot be imported yet
  await menu(page, 'Prompts').click();
  await hub(page).getByText('Prompt packs', { exact: true }).waitFor();
  await hub(page).getByText('No models available. Add a model first.').waitFor();
  await expect(hub(page).locator('.hub-card').count()).resolves.toBe(0);

  // back on the packs page, the import with its captions; the reads are held so each step shows
  await hub(page).locator('.hub-menu').getByText('Tolvane Hub').click();
  await harness.content.script('items/Models/1', { delayMs: 1200 });
  await harness.content.script('items/Prompt_Packages/1', { delayMs: 1200 });
  await harness.content.script('items/Prompt_Packages/2', { delayMs: 1200 });
  await recordCaptions(page, 'Importing from Tolvane Hub...');
  await importStarterPack(page);
  await card(page, 'Tolvane Starter Pack').getByRole('button', { name: 'Importing...' }).waitFor();
  await notification(page, 'Import finished!').waitFor();
  const steps = ['0%', '50%', '75%'];
  expect((await captionsShown(page)).filter((caption) => steps.includes(caption))).toEqual(steps);
  await card(page, 'Tolvane Starter Pack').getByRole('button', { name: 'Imported' }).waitFor({ timeout: 15_000 });
  await expect(card(page, 'Local Writer Pack').getByRole('button', { name: 'Import' }).isVisible()).resolves.toBe(true);

  // the models page knows the installed model by its id
  await menu(page, 'AI Models').click();
  await hub(page).getByText('AI models', { exact: true }).waitFor();
  await card(page, 'GPT-4o mini').getByRole('button', { name: 'Imported' }).waitFor();
  await card(page, 'Claude Sonnet').getByRole('button', { name: 'Import' }).waitFor();

  // with a model the prompt packs show, with their recommendations, and the tag filter narrows them
  await menu(page, 'Prompts').click();
  const essentials = card(page, 'Writing Essentials');
  await essentials.getByText('Recommended AI models').click();
  await essentials.getByText('Works well with GPT-4o mini and Claude Sonnet.').waitFor();
  await expect(hub(page).locator('.hub-card-name').allInnerTexts()).resolves.toEqual(['Writing Essentials', 'Brainstorming', 'Translation Helpers']);
  await hub(page).locator('.q-select', { hasText: 'Filter Tags' }).click();
  await page.locator('.q-menu .q-item', { hasText: 'Story Writing' }).click();
  await page.keyboard.press('Escape');
  await expect.poll(() => hub(page).locator('.hub-card-name').allInnerTexts()).toEqual(['Brainstorming']);

  // what the import saved with the project: each model, prompt, agent and choice once
  await expect
    .poll(async () => idsOf((await savedSettings(writer, project)).prompts).includes('gpt-4o-mini_SceneCritic'), { timeout: 30_000 })
    .toBe(true);
  const saved = await savedSettings(writer, project);
  const promptIds = idsOf(saved.prompts);
  for (const id of ['gpt-4o-mini_Chat', 'gpt-4o-mini_FixGrammar', 'gpt-4o-mini_BrainstormIdeas', 'gpt-4o-mini_SceneCritic']) {
    expect(countOf(promptIds, id), id).toBe(1);
  }
  expect(new Set(promptIds).size).toBe(promptIds.length);
  expect(idsOf(saved.models)).toEqual(['gpt-4o-mini']);
  expect(countOf(idsOf(saved.promptAgents), 'agent-style-critic')).toBe(1);
  const analysis = (saved.analysisPromptsSettings as { prompts: { promptId: string }[] }).prompts.map((e) => e.promptId);
  expect(analysis).toEqual(['gpt-4o-mini_FixGrammar']);
  const roles = (saved.predefinedPromptInstances as { promptType: string; promptId: string }[]).map((i) => `${i.promptType}:${i.promptId}`);
  expect(new Set(roles).size).toBe(roles.length);
  expect(saved.currentModelForChatId).toBe('gpt-4o-mini');

  // a fresh opening of the hub imports the same pack again
  await notification(page, 'Import finished!').waitFor({ state: 'detached' });
  await hub(page).getByRole('button', { name: 'Close' }).click();
  await hub(page).waitFor({ state: 'detached' });
  await openHub(page);
  await importStarterPack(page);
  await notification(page, 'Import finished!').waitFor();
  await card(page, 'Tolvane Starter Pack').getByRole('button', { name: 'Imported' }).waitFor({ timeout: 15_000 });
  await hub(page).getByRole('button', { name: 'Close' }).click();
  await hub(page).waitFor({ state: 'detached' });

  // after the second import the selector still lists the prompt once, and it runs on the cloud model
  await selectPage(page, 'Chapter 1');
  const original = 'The tide come in slow.';
  await typeInEditor(page, original);
  await editor(page).locator('p', { hasText: original }).click({ clickCount: 3 });
  await page.keyboard.press('Alt+KeyP');
  const selector = dialog(page, 'Prompt selector (ALT + P)');
  await selector.locator('.category-button', { hasText: 'Text' }).click();
  await expect(selector.locator('.prompt-entry', { hasText: 'Fix Grammar' }).count()).resolves.toBe(1);
  await selector.locator('.prompt-entry', { hasText: 'Fix Grammar' }).click();
  const answer = 'The tide comes in slowly.';
  await harness.backend.script('Prompt/ChatPromptStream', { text: answer, chunkSize: 5 });
  await dialog(page, 'Fix Grammar prompt').getByRole('button', { name: 'Run Prompt' }).click();
  await page.locator('#rightPanel .prompts-tab-result').last().locator('.diff-added', { hasText: 'comes' }).waitFor({ timeout: 30_000 });
  const [sent] = await harness.backend.log('Prompt/ChatPromptStream');
  expect(JSON.parse(sent.body)).toMatchObject({ modelName: 'gpt-4o-mini' });
  expect(sent.body).toContain(original);
  expect(await notifications(page)).not.toContain('An error occurred while prompting');
});

it('pulls a local model pack from Ollama with its progress, refuses a model Ollama does not know, and adds an LM Studio model', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Hub Lighthouse', importPrompts: false });
  await openHub(page);
  await menu(page, 'AI Models').click();
  // in a window 800 px wide the page's title and its line keep their width beside the filters
  await page.setViewportSize({ width: 800, height: 700 });
  await expect.poll(async () => (await hub(page).getByText('AI models', { exact: true }).boundingBox())?.height).toBeLessThan(40);
  await expect.poll(async () => (await hub(page).getByText('Import models to execute your prompts.').boundingBox())?.height).toBeLessThan(25);
  await page.setViewportSize({ width: 1280, height: 800 });
  await hub(page).locator('.q-select', { hasText: 'Model Type' }).click();
  await page.locator('.q-menu .q-item', { hasText: 'Local Models' }).click();
  await hub(page).locator('.ollama-status', { hasText: 'Running' }).waitFor();
  await hub(page).getByText('Featured Ollama models:').waitFor();

  // the stream comes slowly, so each caption shows
  harness.standIns.providers.script('ollama-pull', { pieceDelayMs: 250 });
  await recordCaptions(page, 'Downloading model Llama 3.1 8B');
  await card(page, 'Llama 3.1 8B').getByRole('button', { name: 'Import' }).click();
  await dialog(page, 'Do you want to import Llama 3.1 8B?').getByRole('button', { name: 'OK' }).click();
  await notification(page, 'Model downloaded').waitFor({ timeout: 15_000 });
  expect(await captionsShown(page)).toContainEqual(expect.stringMatching(/^50%  \(pulling [0-9a-f]{12}\)$/));
  await notification(page, 'Imported Llama 3.1 8B').waitFor();
  await card(page, 'Llama 3.1 8B').getByRole('button', { name: 'Imported' }).waitFor({ timeout: 15_000 });
  const tags = async () =>
    ((await (await fetch(`${harness.settings.ollamaUrl}/api/tags`)).json()) as { models: { name: string }[] }).models.map((m) => m.name);
  expect(await tags()).toContain('llama3.1:latest');

  // a name Ollama does not know: told, and nothing is installed
  harness.standIns.providers.script('ollama-pull', { status: 404, errorMessage: 'pull model manifest: file does not exist' });
  await hub(page).getByRole('button', { name: 'Add Custom Ollama Model' }).click();
  const add = dialog(page, 'Add Ollama Model');
  await add.getByLabel('Ollama Model Name').fill('nosuchmodel:1b');
  await add.getByRole('button', { name: 'Download & Add' }).click();
  await dialog(page, 'Do you want to import Ollama Template?').getByRole('button', { name: 'OK' }).click();
  const refused = notification(page, 'Could not import model nosuchmodel:1b');
  await refused.getByText('Check if the model exists and is available to you').waitFor();
  expect((await tags()).filter((name) => name.startsWith('nosuchmodel'))).toEqual([]);
  expect(await notifications(page)).not.toContain('Imported Ollama Template');

  // an LM Studio model: the server's list on the given port, the visible name taken from the id
  await hub(page).getByRole('button', { name: 'Add Custom LM Studio Model' }).click();
  const lmStudio = dialog(page, 'Add LM Studio Model');
  await lmStudio.locator('.lmstudio-status', { hasText: 'Running' }).waitFor();
  await lmStudio.getByLabel('LM Studio Server Port').fill('1');
  await lmStudio.getByRole('button', { name: 'Connect' }).click();
  await lmStudio.locator('.lmstudio-status', { hasText: 'Error or not running' }).waitFor({ timeout: 15_000 });
  await lmStudio.getByLabel('LM Studio Server Port').fill('1234');
  await lmStudio.getByRole('button', { name: 'Connect' }).click();
  await lmStudio.locator('.lmstudio-status', { hasText: 'Running' }).waitFor();
  await lmStudio.locator('.q-select', { hasText: 'LM Studio Model Name' }).click();
  await page.locator('.q-menu .q-item', { hasText: 'bartowski/Phi-3.5-mini-instruct-GGUF' }).click();
  await expect(lmStudio.getByLabel('Model Visible Name').inputValue()).resolves.toBe('bartowski/Phi-3.5-mini-instruct-GGUF');
  await lmStudio.getByRole('button', { name: 'Add Model' }).click();
  await dialog(page, 'Do you want to import LM Studio Template?').getByRole('button', { name: 'OK' }).click();
  await notification(page, 'Imported LM Studio Template').waitFor();
});

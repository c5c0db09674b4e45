// The prompt editor's controls that depend on the prompt's model: the languages of a
// translation model, and the raw format a local raw model is sent.
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { changeCloudSettings, createProject, openCloudProject, openSignedIn } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const settings = (page: Page) => page.locator('.app-settings');
const card = (page: Page, title: string) =>
  settings(page).locator('.prompt-settings-item').filter({ has: page.locator('.prompt-settings-title', { hasText: new RegExp(`^${title}$`) }) });

const languages = [
  { label: 'English', code: 'en' },
  { label: 'Finnish', code: 'fi' },
];
const models = [
  { id: 'gpt_direct', name: 'GPT direct', modelName: 'gpt-4o-mini', type: 'cloud', enabled: true, args: { apiCallType: 'chat', inferenceEngine: 'openai' } },
  { id: 'deepl', name: 'Translator', modelName: 'translate', type: 'cloud', enabled: true, args: { apiCallType: 'chat', inferenceEngine: 'translation', sourceLanguages: languages, targetLanguages: languages } },
  {
    id: 'raw_local',
    name: 'Raw local',
    modelName: 'llama3',
    type: 'client-ollama',
    enabled: true,
    args: { apiCallType: 'raw', inferenceEngine: 'ollama', url: 'http://127.0.0.1:11434/' },
    defaultSystemPrompt: 'Be brief.',
    defaultSystemPromptPrefix: '<sys>',
    defaultSystemPromptSuffix: '</sys>',
    defaultUserPromptPrefix: '<user>',
    defaultUserPromptSuffix: '</user>',
    defaultAssistantPromptPrefix: '<bot>',
    defaultAssistantPromptSuffix: '</bot>',
  },
];
const prompt = (id: string, title: string, modelId: string) => ({
  id,
  enabled: true,
  title,
  modelId,
  promptType: 'general',
  userPrompt: `Work on $selection`,
  systemPrompt: '',
  category: 'Text',
  folder: '',
  parameters: [],
  settings: {},
});

async function openPromptTab(page: Page, title: string, tab: string) {
  const item = card(page, title);
  if (!(await item.getByRole('tab', { name: tab }).isVisible())) await item.getByRole('button', { name: 'Settings' }).click();
  await item.getByRole('tab', { name: tab }).click();
  return item;
}

it('shows the languages only for a translation model, keeps the chosen one, and previews a raw format', async () => {
  const { page, writer } = await openSignedIn(harness);
  await createProject(page, { name: 'Fjord', template: 'Fiction', importPrompts: false });
  await expect.poll(async () => (await harness.backend.log('Project/Projects')).some((r) => r.method === 'POST'), { timeout: 15000 }).toBe(true);
  await changeCloudSettings(harness, writer, 'Fjord', (s) => {
    s.models = models;
    s.prompts = [prompt('translate', 'Translate', 'deepl'), prompt('rewrite', 'Rewrite', 'gpt_direct'), prompt('raw', 'Raw rewrite', 'raw_local')];
  });
  await page.reload();
  await openCloudProject(page, 'Fjord');
  await page.locator('#settingsButton').click();

  const translate = await openPromptTab(page, 'Translate', 'AI Settings & Parameters');
  await translate.getByText('Translation Settings').waitFor();
  await translate.getByText('Source language will be detected automatically.').waitFor();
  await translate.getByText('No value selected = it will ask you every time.').waitFor();
  await expect(translate.getByText('User Prompt', { exact: true }).count()).resolves.toBe(0);
  await expect(translate.getByText('Include more prompt messages').count()).resolves.toBe(0);
  await translate.getByLabel('Target Language').click();
  await page.locator('.q-menu .q-item', { hasText: 'Finnish' }).click();
  await expect(translate.getByText('No value selected = it will ask you every time.').count()).resolves.toBe(0);
  // the Advanced tab of a translation prompt holds only its foot
  await translate.getByRole('tab', { name: 'Advanced' }).click();
  await translate.getByRole('button', { name: 'Export' }).waitFor();
  await expect(translate.getByText('Keyboard Shortcut').count()).resolves.toBe(0);

  const rewrite = await openPromptTab(page, 'Rewrite', 'AI Settings & Parameters');
  await rewrite.getByText('User Prompt', { exact: true }).waitFor();
  await expect(rewrite.getByText('Translation Settings').count()).resolves.toBe(0);
  await expect(rewrite.getByLabel('Prompt Format Preview').count()).resolves.toBe(0);

  const raw = await openPromptTab(page, 'Raw rewrite', 'AI Settings & Parameters');
  await expect(raw.getByLabel('Prompt Format Preview').inputValue()).resolves.toBe('<sys>Be brief.</sys><user>Work on $selection</user><bot>');

  // the chosen language was saved with the project: a new page load shows it
  await expect.poll(async () => (await harness.backend.log()).some((r) => r.path.endsWith('UserProjectSettings') && r.body.includes('"targetLanguage"')), { timeout: 15000 }).toBe(true);
  await page.reload();
  await openCloudProject(page, 'Fjord');
  await page.locator('#settingsButton').click();
  const reopened = await openPromptTab(page, 'Translate', 'AI Settings & Parameters');
  await expect(reopened.getByLabel('Target Language').locator('xpath=ancestor::label').innerText()).resolves.toContain('Finnish');
});

// the names the list shows, without the detail beside them
const entryNames = (page: Page) => page.locator('.cm-tooltip-autocomplete li .cm-completionLabel').allInnerTexts();

it('completes "$" placeholders in the prompt editor from one typed letter and on Ctrl+Space, and Escape closes only the list', async () => {
  const { page } = await openSignedIn(harness);
  await createProject(page, { name: 'Dollar', template: 'Fiction' });
  await page.locator('#settingsButton').click();
  const rewrite = await openPromptTab(page, 'Rewrite', 'AI Settings & Parameters');
  const field = rewrite.locator('.prompt-template-field').filter({ hasText: 'User Prompt' }).locator('.cm-content');
  await field.click();
  await page.keyboard.press('Control+End');

  await page.keyboard.type(' $s');
  await page.locator('.cm-tooltip-autocomplete').waitFor();
  const forS = await entryNames(page);
  expect(forS).toEqual(expect.arrayContaining(['$selection']));
  // Escape closes the list and leaves the settings open
  await page.keyboard.press('Escape');
  await page.locator('.cm-tooltip-autocomplete').waitFor({ state: 'detached' });
  await page.waitForTimeout(300);
  await expect(settings(page).isVisible()).resolves.toBe(true);
  await page.keyboard.press('Control+Space');
  await page.locator('.cm-tooltip-autocomplete li', { hasText: '$selection' }).click();
  await expect.poll(() => field.innerText()).toMatch(/ \$selection$/);

  await page.keyboard.type(' ');
  await page.keyboard.press('Control+Space');
  await page.locator('.cm-tooltip-autocomplete').waitFor();
  expect(await entryNames(page)).toEqual(expect.arrayContaining(['$input', '$context', '$selection', '$chat', 'WritingStyle']));
});

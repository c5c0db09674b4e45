// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, Quasar } from 'quasar';
import { createPrompt } from '../../lib/records/prompts';
import type { ModelDefinition, PromptDefinition, ProjectFile } from '../../lib/types';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import PromptSelector from './PromptSelector.vue';
import { categoriesShown, groupByFolder, isFolderEntry, promptsOfCategory } from './promptSelectorModel';

const model = (id: string, extra: Partial<ModelDefinition> = {}): ModelDefinition => ({
  id,
  name: `Model ${id}`,
  type: 'cloud',
  enabled: true,
  downloaded: true,
  ...extra,
});

function prompt(title: string, extra: Partial<PromptDefinition> = {}): PromptDefinition {
  return { ...createPrompt('m1', { promptName: title, promptType: 'selection' }), id: `id-${title}`, ...extra };
}

function page(stickyPrompts: string[] = []): ProjectFile {
  return {
    id: 'p1', title: 'Chapter', content: '<p>Text</p>', order: 0, icon: null, expanded: false, synopsis: '', note: '',
    state: null, labels: [], view: 'text', children: [], parentId: null, deletedAt: null, previousParentId: null,
    isStatic: false, settings: { stickyPrompts },
  };
}

describe('what the selector lists', () => {
  const plain = prompt('Plain');
  const story = prompt('Story', { category: 'Story' });
  const hiddenStory = prompt('Hidden story', { category: 'Story', settings: { hiddenInPromptSelector: true } });
  const hiddenPlain = prompt('Hidden plain', { settings: { hiddenInPromptSelector: true } });
  const loose = prompt('Loose', { category: 'Loose' });

  it('puts the store categories first in store order, then categories only prompts name', () => {
    const shown = categoriesShown([loose, plain, story], [
      { label: 'Unused', color: 'red' },
      { label: 'Story', color: 'green' },
    ]);
    expect(shown.map((c) => [c.label, c.fromStore, c.icon ?? null])).toEqual([
      ['Story', true, null],
      ['Loose', false, 'mdi-circle-outline'],
      ['', false, 'mdi-circle-outline'],
    ]);
  });

  it.each([
    { category: 'Story', titles: ['Story'] },
    // the default category keeps prompts hidden from the selector
    { category: '', titles: ['Plain', 'Hidden plain'] },
    { category: 'Nothing', titles: [] },
  ])('category "$category" lists $titles', ({ category, titles }) => {
    const list = promptsOfCategory([plain, story, hiddenStory, hiddenPlain], category);
    expect(list.map((p) => p.title)).toEqual(titles);
  });

  it('gathers a folder where its first prompt stands, with the store folder look', () => {
    const a = prompt('a');
    const b = prompt('b', { folder: 'Drafts' });
    const c = prompt('c');
    const d = prompt('d', { folder: 'Drafts' });
    const e = prompt('e', { folder: 'Odd' });
    const grouped = groupByFolder([a, b, c, d, e], [{ label: 'Drafts', color: 'teal', icon: 'mdi-file' } as never]);
    expect(grouped.map((x) => (isFolderEntry(x) ? `${x.label}[${x.prompts.map((p) => p.title)}]` : x.title))).toEqual([
      'a',
      'Drafts[b,d]',
      'c',
      'Odd[e]',
    ]);
    const [drafts, odd] = grouped.filter(isFolderEntry);
    expect([drafts.icon, drafts.color, odd.icon, odd.color]).toEqual(['mdi-file', 'teal', 'mdi-folder-outline', 'black']);
  });
});

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

async function mountSelector(options: { prompts?: PromptDefinition[]; models?: ModelDefinition[]; page?: ProjectFile | null } = {}) {
  const prompts = usePromptsStore();
  const files = useFilesStore();
  prompts.models = options.models ?? [model('m1')];
  prompts.prompts = options.prompts ?? [];
  prompts.defaultCustomPromptInstructions = 'Be careful.';
  if (options.page) {
    files.files = [options.page];
    files.selectedFile = files.files[0];
  }
  wrapper = mount(PromptSelector, { props: { promptTypes: 'selection' }, attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Dialog } }], pinia] } });
  await flushPromises();
  return wrapper;
}

const buttons = () => [...document.querySelectorAll<HTMLElement>('.q-btn')];
const buttonNamed = (text: string) => buttons().find((b) => b.textContent?.trim() === text);
const entryTitles = (root: string) =>
  [...document.querySelectorAll<HTMLElement>(`${root} .prompt-entry`)].map((b) => b.querySelector('.ellipsis')?.textContent?.trim());

async function click(element: Element | null | undefined) {
  if (!element) throw new Error('nothing to click');
  (element as HTMLElement).click();
  await flushPromises();
}

describe('the prompt selector', () => {
  it('opens on "New Prompt" for a page without pins', async () => {
    await mountSelector({ prompts: [prompt('Tighten')], page: page() });
    expect(buttonNamed('Pinned')).toBeUndefined();
    expect(document.querySelector('#promptSelectorCustomPrompt')).not.toBeNull();
  });

  it('opens on "Pinned" and lists a prompt pinned both on the page and globally once', async () => {
    const both = prompt('Both', { settings: { pinnedGlobally: true } });
    const global = prompt('Global', { settings: { pinnedGlobally: true } });
    await mountSelector({ prompts: [both, global, prompt('Other')], page: page([both.id]) });
    expect(buttonNamed('Pinned')).toBeDefined();
    expect(entryTitles('#promptSelectorPinnedPrompts')).toEqual(['Both', 'Global']);
  });

  it('lists a category\'s prompts, offers only those whose model can run, and emits the clicked prompt', async () => {
    const runnable = prompt('Tighten', { category: 'Edit' });
    const offModel = prompt('Elsewhere', { category: 'Edit', modelId: 'off' });
    const insertOnly = prompt('Insert', { category: 'Edit', promptType: 'insert' });
    const w = await mountSelector({
      prompts: [runnable, offModel, insertOnly, prompt('Default one')],
      models: [model('m1'), model('off', { enabled: false })],
    });
    const categoryLabels = [...document.querySelectorAll('#promptSelectorCategories .category-button')].map((b) => b.textContent?.trim());
    expect(categoryLabels).toEqual(['Edit', 'Default']);
    await click(buttonNamed('Edit'));
    expect(entryTitles('.prompt-entries')).toEqual(['Tighten']);
    await click(document.querySelector('.prompt-entries .prompt-entry'));
    const emitted = w.emitted('promptClick') as [{ prompt: PromptDefinition }][];
    expect(emitted).toHaveLength(1);
    expect(emitted[0][0]).toEqual({ prompt: runnable });
  });

  it.each([
    { case: 'an empty instruction', instruction: '   ', models: [model('m1')], chosen: '', enabled: false },
    { case: 'no model at all', instruction: 'Shorten', models: [], chosen: '', enabled: false },
    { case: 'only a model that needs a key', instruction: 'Shorten', models: [model('k', { type: 'client-openai' })], chosen: '', enabled: false },
    { case: 'a chosen model that is disabled', instruction: 'Shorten', models: [model('m1'), model('off', { enabled: false })], chosen: 'off', enabled: false },
    { case: 'a chosen model that is not downloaded', instruction: 'Shorten', models: [model('m1'), model('nd', { type: 'client-ollama', downloaded: false })], chosen: 'nd', enabled: false },
    { case: 'a usable default model', instruction: 'Shorten', models: [model('off', { enabled: false }), model('m1')], chosen: '', enabled: true },
  ])('the ad-hoc "Prompt" with $case is enabled: $enabled', async ({ instruction, models, chosen, enabled }) => {
    const w = await mountSelector({ models });
    useLayoutStore().customPromptModelValue = chosen;
    await w.find('#promptSelectorCustomPrompt textarea').setValue(instruction);
    const run = w.find('.adhoc-run .q-btn');
    expect(run.attributes('disabled') === undefined).toBe(enabled);
    await run.trigger('click');
    await w.find('#promptSelectorCustomPrompt textarea').trigger('keydown', { key: 'Enter', ctrlKey: true });
    expect(w.emitted('promptClick')?.length ?? 0).toBe(enabled ? 2 : 0);
  });

  it('runs the ad-hoc prompt with the chosen model and the writer\'s instruction before the context', async () => {
    const w = await mountSelector({ models: [model('m1'), model('m2', { type: 'lmstudio' })] });
    useLayoutStore().customPromptModelValue = 'm2';
    await w.find('#promptSelectorCustomPrompt textarea').setValue('Make it rhyme');
    await w.find('.adhoc-run .q-btn').trigger('click');
    const [[choice]] = w.emitted('promptClick') as [{ prompt: PromptDefinition }][];
    expect(choice.prompt).toMatchObject({
      id: '[model]_Custom-Custom',
      modelId: 'm2',
      promptType: 'selection',
      promptStyle: 'change',
      userPrompt: '$input',
      systemPrompt: 'Be careful.\n\nMake it rhyme\n\n$context\n',
    });
    // the ad-hoc prompt is not stored
    expect(usePromptsStore().prompts).toEqual([]);
  });
});

describe('a category button\'s menu', () => {
  it('deletes the prompts of that category of every type, after the confirmation', async () => {
    const kept = prompt('Kept', { category: 'Other' });
    const chat = prompt('Chatty', { category: 'Edit', promptType: 'chat' });
    await mountSelector({ prompts: [prompt('Tighten', { category: 'Edit' }), kept, chat, prompt('Shorten', { category: 'Edit' })] });
    const edit = [...document.querySelectorAll<HTMLElement>('.category-button')].find((b) => b.textContent?.includes('Edit'))!;
    edit.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    await flushPromises();
    await click([...document.querySelectorAll<HTMLElement>('.q-menu .q-item')].find((i) => i.textContent?.trim() === 'Delete prompts in this category'));
    expect(document.querySelector('.q-dialog')?.textContent).toContain('Are you sure you want to delete all prompts in this category?');
    expect(usePromptsStore().prompts).toHaveLength(4);
    await click(buttonNamed('OK'));
    expect(usePromptsStore().prompts.map((p) => p.title)).toEqual(['Kept']);
  });
});

describe('a prompt entry\'s menu', () => {
  const itemNamed = (text: string) =>
    [...document.querySelectorAll<HTMLElement>('.q-menu .q-item')].find(
      (i) => i.querySelector('.q-item__section--main')?.textContent?.trim() === text,
    );

  async function openEntryMenu(title: string) {
    const entry = [...document.querySelectorAll<HTMLElement>('.prompt-selector-item')].find(
      (e) => e.querySelector('.prompt-entry .ellipsis')?.textContent?.trim() === title,
    );
    await click(entry?.querySelector('.item-menu-button'));
  }

  it.each([
    { entry: 'Prompt using model...', choice: 'Model m2', expected: { forceModelId: 'm2' } },
    { entry: 'Prompt with creativity...', choice: 'Creative (temperature 0.8)', expected: { forceTemperature: 0.8 } },
    { entry: 'Prompt with creativity...', choice: 'Very Deterministic (temperature 0)', expected: { forceTemperature: 0 } },
    { entry: 'Prompt with reasoning effort...', choice: 'Low Reasoning', expected: { reasoningEffort: 'low' } },
  ])('a prompt inside a folder runs from "$entry" → "$choice"', async ({ entry, choice, expected }) => {
    const inFolder = prompt('Deep', { category: 'Edit', folder: 'Drafts' });
    const w = await mountSelector({
      prompts: [inFolder],
      models: [model('m1', { modelName: 'o3-mini' }), model('m2')],
    });
    await click(buttonNamed('Edit'));
    await click(document.querySelector('.folder-entry'));
    await openEntryMenu('Deep');
    await click(itemNamed(entry));
    await click(itemNamed(choice));
    const emitted = w.emitted('promptClick') as [Record<string, unknown>][];
    expect(emitted).toHaveLength(1);
    expect(emitted[0][0]).toEqual({ prompt: inFolder, ...expected });
  });

  it('offers reasoning effort only for reasoning models', async () => {
    await mountSelector({ prompts: [prompt('Plain', { category: 'Edit' })] });
    await click(buttonNamed('Edit'));
    await openEntryMenu('Plain');
    expect(itemNamed('Prompt using model...')).toBeDefined();
    expect(itemNamed('Prompt with reasoning effort...')).toBeUndefined();
  });

  it('pins in all files and in this file, and unpins again', async () => {
    const p = prompt('Pin me', { category: 'Edit' });
    await mountSelector({ prompts: [p], page: page() });
    const files = useFilesStore();
    await click(buttonNamed('Edit'));
    await openEntryMenu('Pin me');
    await click(itemNamed('Pin prompt in all files'));
    await click(itemNamed('Pin prompt in this file'));
    expect(usePromptsStore().prompts[0].settings.pinnedGlobally).toBe(true);
    expect(files.selectedFile!.settings!.stickyPrompts).toEqual([p.id]);
    expect(files.selectedFile!.dirty).toBe(true);
    await click(itemNamed('Unpin prompt in all files'));
    await click(itemNamed('Unpin prompt in this file'));
    expect(usePromptsStore().prompts[0].settings.pinnedGlobally).toBe(false);
    expect(files.selectedFile!.settings!.stickyPrompts).toEqual([]);
  });

  it('moves a prompt to a category and out of its folder', async () => {
    const p = prompt('Mover', { category: 'Edit', folder: 'Drafts' });
    await mountSelector({ prompts: [p] });
    const prompts = usePromptsStore();
    prompts.promptCategories.push({ label: 'Later', color: 'red' });
    await click(buttonNamed('Edit'));
    await click(document.querySelector('.folder-entry'));
    await openEntryMenu('Mover');
    await click(itemNamed('Remove from folder'));
    expect(prompts.prompts[0].folder).toBe('');
    await openEntryMenu('Mover');
    await click(itemNamed('Move to Category'));
    await click(itemNamed('Later'));
    expect(prompts.prompts[0].category).toBe('Later');
  });

  it('deletes a prompt only after "Delete" in the confirmation', async () => {
    await mountSelector({ prompts: [prompt('Doomed', { category: 'Edit' })] });
    await click(buttonNamed('Edit'));
    await openEntryMenu('Doomed');
    await click(itemNamed('Delete prompt'));
    expect(document.querySelector('.q-dialog')?.textContent).toContain('Are you sure you want to delete this prompt?');
    expect(usePromptsStore().prompts).toHaveLength(1);
    await click(buttonNamed('Delete'));
    expect(usePromptsStore().prompts).toHaveLength(0);
  });
});

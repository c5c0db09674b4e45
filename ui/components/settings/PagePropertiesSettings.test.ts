// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Notify, Quasar } from 'quasar';
import { createDocumentNode } from '../../lib/pageTree';
import type { ProjectFile } from '../../lib/types';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import PagePropertiesSettings from './PagePropertiesSettings.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let prompts: ReturnType<typeof usePromptsStore>;
let files: ReturnType<typeof useFilesStore>;
let layout: ReturnType<typeof useLayoutStore>;

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  Element.prototype.scrollTo ??= () => {};
  pinia = createPinia();
  setActivePinia(pinia);
  prompts = usePromptsStore();
  prompts.initialise();
  files = useFilesStore();
  layout = useLayoutStore();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.querySelectorAll('body > [id^="q-portal--menu"]').forEach((el) => el.remove());
  document.querySelectorAll('.q-notification').forEach((el) => el.remove());
});

async function mountTab() {
  wrapper = mount(PagePropertiesSettings, { attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Notify } }], pinia] } });
  await flushPromises();
}

const section = (label: string) =>
  [...document.querySelectorAll<HTMLElement>('.settings-section')].find(
    (s) => s.querySelector('.q-item__label')?.textContent?.trim() === label,
  )!;
const rows = (label: string) => [...section(label).querySelectorAll<HTMLElement>('.values-edit-row')];
const names = (label: string) => rows(label).map((r) => r.querySelector('input')!.value);
const rowOf = (label: string, name: string) => rows(label).find((r) => r.querySelector('input')!.value === name)!;
const notes = () => [...document.querySelectorAll('.q-notification__message')].map((n) => n.textContent?.trim());

async function click(el: Element | null | undefined) {
  if (!el) throw new Error('nothing to click');
  (el as HTMLElement).click();
  await flushPromises();
}

async function typeName(row: HTMLElement, text: string) {
  const input = row.querySelector('input')!;
  input.value = text;
  input.dispatchEvent(new Event('input'));
  await flushPromises();
  return input;
}

async function rename(label: string, from: string, to: string) {
  const input = await typeName(rowOf(label, from), to);
  input.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', keyCode: 13 }));
  await flushPromises();
}

function page(title: string, fields: Partial<ProjectFile>): ProjectFile {
  return { ...createDocumentNode(title), ...fields };
}

describe('the coloured lists', () => {
  it('adds "New Label" in blue with the empty-icon mark, then a free name next to it', async () => {
    prompts.labels = [];
    await mountTab();
    await click(section('Labels').querySelector('.values-edit > .q-btn'));
    expect(prompts.labels).toEqual([{ label: 'New Label', color: 'blue' }]);
    expect(rowOf('Labels', 'New Label').querySelector('.q-icon.mdi-circle-outline')).not.toBeNull();
    expect(rowOf('Labels', 'New Label').querySelector('.color-picker')!.classList).toContain('bg-blue-3');
    await click(section('Labels').querySelector('.values-edit > .q-btn'));
    expect(names('Labels')).toEqual(['New Label', 'New Label 2']);
  });

  it.each([
    ['up on the first', 'Blue', 'Move up', ['Blue', 'Red', 'Green']],
    ['down on the last', 'Green', 'Move down', ['Blue', 'Red', 'Green']],
    ['up on the second', 'Red', 'Move up', ['Red', 'Blue', 'Green']],
    ['down on the first', 'Blue', 'Move down', ['Red', 'Blue', 'Green']],
  ])('%s moves as expected', async (_, name, button, expected) => {
    prompts.labels = [{ label: 'Blue', color: 'blue' }, { label: 'Red', color: 'red' }, { label: 'Green', color: 'green' }];
    await mountTab();
    await click(rowOf('Labels', name).querySelector(`[aria-label="${button}"]`));
    expect(names('Labels')).toEqual(expected);
    expect(prompts.labels.map((l) => l.label)).toEqual(expected);
  });

  it('keeps a name being typed when the dialog closes before the field is left', async () => {
    prompts.labels = [{ label: 'Blue', color: 'blue' }, { label: 'Red', color: 'red' }];
    files.files = [page('Tagged', { labels: [{ label: 'Red', color: 'red' }] })];
    await mountTab();
    await typeName(rowOf('Labels', 'Red'), 'Crimson');
    wrapper!.unmount();
    wrapper = null;
    expect(prompts.labels.map((l) => l.label)).toEqual(['Blue', 'Crimson']);
    expect(files.files[0].labels?.map((l) => l.label)).toEqual(['Crimson']);
  });

  it('carries a renamed label, status and context type into the pages that hold it', async () => {
    prompts.contextTypes = [{ label: 'Lore', color: 'teal' }];
    prompts.brainstormPromptContext = ['Context Type Lore', 'Current File'];
    prompts.analysisPromptsSettings = { prompts: [{ promptId: 'p', enabled: true, runOnSelection: true, contextTypes: [{ value: 'Context Type Summary Lore' }] }] };
    const shared = prompts.statuses.find((s) => s.label === 'First Draft')!;
    files.files = [
      page('Tagged', { labels: [{ label: 'Red', color: 'red' }] }),
      // a state chosen in this session is the list's own entry
      page('Chosen now', { state: shared }),
      page('Loaded', { state: { label: 'First Draft', color: 'black' }, settings: { contextType: { label: 'Lore', color: 'teal' } } }),
      page('Elsewhere', { labels: [{ label: 'Blue', color: 'blue' }], state: { label: 'Done', color: 'green' } }),
    ];
    await mountTab();
    await rename('Labels', 'Red', 'Villain');
    await rename('Statuses', 'First Draft', 'Sketch');
    await rename('Context Types', 'Lore', 'World');

    const [tagged, chosen, loaded, elsewhere] = files.files;
    expect(tagged.labels).toEqual([{ label: 'Villain', color: 'red' }]);
    expect(chosen.state).toMatchObject({ label: 'Sketch' });
    expect(loaded.state).toMatchObject({ label: 'Sketch' });
    expect(loaded.settings?.contextType).toMatchObject({ label: 'World' });
    expect([tagged.dirty, chosen.dirty, loaded.dirty, elsewhere.dirty]).toEqual([true, true, true, undefined]);
    expect(elsewhere).toMatchObject({ labels: [{ label: 'Blue' }], state: { label: 'Done' } });
    expect(names('Statuses')).toContain('Sketch');
    expect(prompts.brainstormPromptContext).toEqual(['Context Type World', 'Current File']);
    expect(prompts.analysisPromptsSettings.prompts[0].contextTypes).toEqual([{ value: 'Context Type Summary World' }]);
  });

  it('carries a renamed category and folder into the prompts', async () => {
    prompts.models = [{ id: 'm1', name: 'Model One', type: 'cloud' }] as never;
    prompts.promptCategories = [{ label: 'Text', color: 'blue' }];
    prompts.promptFolders = [{ label: 'Drafting', color: 'blue' }];
    const one = prompts.addNewPrompt('m1', { promptName: 'One' });
    prompts.updatePrompt(one, { category: 'Text', folder: 'Drafting' });
    await mountTab();
    await rename('Prompt Categories', 'Text', 'Prose');
    await rename('Prompt Folders', 'Drafting', 'Revising');
    expect(prompts.prompts[0]).toMatchObject({ category: 'Prose', folder: 'Revising' });
    expect(prompts.promptCategories.map((c) => c.label)).toEqual(['Prose']);
    expect(prompts.promptFolders.map((c) => c.label)).toEqual(['Revising']);
  });

  it.each([
    ['a name another label has', 'red ', 'The name was not changed: "red" is already in the list.'],
    ['an empty name', '  ', 'The name was not changed: A name cannot be empty.'],
  ])('refuses %s, says so and puts the old name back', async (_, text, message) => {
    files.files = [page('Tagged', { labels: [{ label: 'Blue', color: 'blue' }] })];
    await mountTab();
    const input = await typeName(rowOf('Labels', 'Blue'), text);
    // the field warns while the name is typed
    expect(rowOf('Labels', 'Blue')).toBeUndefined();
    expect(section('Labels').querySelector('.q-field--error .q-field__messages')?.textContent).toBe(message.replace('The name was not changed: ', ''));
    input.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', keyCode: 13 }));
    await flushPromises();
    expect(notes()).toContain(message);
    expect(names('Labels').filter((n) => n === 'Blue')).toHaveLength(1);
    expect(prompts.labels.filter((l) => l.label.trim().toLowerCase() === 'red')).toHaveLength(1);
    expect(files.files[0].labels).toEqual([{ label: 'Blue', color: 'blue' }]);
    expect(files.files[0].dirty).toBeUndefined();
  });

  it('takes a name when the field is left', async () => {
    await mountTab();
    rowOf('Labels', 'Green').querySelector('input')!.focus();
    await flushPromises();
    const input = await typeName(rowOf('Labels', 'Green'), 'Hope');
    expect(prompts.labels.map((l) => l.label)).toContain('Green');
    input.blur();
    await vi.waitFor(() => expect(prompts.labels.map((l) => l.label)).toContain('Hope'));
    expect(prompts.labels.map((l) => l.label)).not.toContain('Green');
  });

  it('deletes an entry from its list only: pages keep the label text', async () => {
    files.files = [page('Tagged', { labels: [{ label: 'Red', color: 'red' }], state: { label: 'Done', color: 'green' } })];
    await mountTab();
    await click(rowOf('Labels', 'Red').querySelector('[aria-label="Delete"]'));
    await click(rowOf('Statuses', 'Done').querySelector('[aria-label="Delete"]'));
    expect(names('Labels')).not.toContain('Red');
    expect(prompts.statuses.map((s) => s.label)).not.toContain('Done');
    expect(files.files[0]).toMatchObject({ labels: [{ label: 'Red', color: 'red' }], state: { label: 'Done', color: 'green' } });
  });

  it('keeps a half-typed name on its own row when another row moves', async () => {
    await mountTab();
    await typeName(rowOf('Labels', 'Red'), 'Re');
    await click(rows('Labels')[0].querySelector('[aria-label="Move down"]'));
    expect(names('Labels').slice(0, 2)).toEqual(['Re', 'Blue']);
  });
});

describe('the predefined prompts', () => {
  beforeEach(() => {
    prompts.models = [{ id: 'm1', name: 'Model One', type: 'cloud' }] as never;
    for (const title of ['beta', 'Alpha', 'Gamma']) prompts.addNewPrompt('m1', { promptName: title });
    layout.settingsPredefinedPromptsOpened = true;
  });
  const idOf = (title: string) => prompts.prompts.find((p) => p.title === title)!.id;
  const roleSelect = () => section('Prompts').querySelectorAll<HTMLElement>('.predefined-prompt-select')[0];
  const chips = () => [...roleSelect().querySelectorAll('.q-chip__content')].map((c) => c.textContent?.trim());
  const menuOptions = () => [...document.querySelectorAll<HTMLElement>('.q-menu .q-item')];

  async function pick(title: string) {
    // the menu stays open while choosing several
    if (!menuOptions().length) await click(roleSelect().querySelector('.q-field__control'));
    await click(menuOptions().find((o) => o.textContent?.startsWith(title + ' ')));
  }

  it('offers every prompt with its model, in alphabetical order', async () => {
    await mountTab();
    await click(roleSelect().querySelector('.q-field__control'));
    expect(menuOptions().map((o) => o.textContent?.trim())).toEqual(['Alpha (Model One)', 'beta (Model One)', 'Gamma (Model One)']);
  });

  it('keeps the order of choosing and drops a prompt whose chip is removed', async () => {
    await mountTab();
    await pick('beta');
    await pick('Alpha');
    expect(chips()).toEqual(['beta (Model One)', 'Alpha (Model One)']);
    expect(prompts.predefinedPromptInstances.map((i) => i.promptId)).toEqual([idOf('beta'), idOf('Alpha')]);
    expect(prompts.predefinedPromptInstances[0]).toMatchObject({ promptType: 'Summarize Page', promptHint: prompts.predefinedPrompts[0].promptHint });

    await click(roleSelect().querySelectorAll('.q-chip__icon--remove')[0]);
    expect(chips()).toEqual(['Alpha (Model One)']);
    expect(prompts.predefinedPromptInstances.map((i) => i.promptId)).toEqual([idOf('Alpha')]);
  });

  it('hides an assignment whose prompt is gone and drops it at the next change', async () => {
    prompts.addPredefinedPrompt('Summarize Page', idOf('Gamma'));
    prompts.predefinedPromptInstances.push({ promptType: 'Summarize Page', promptId: 'deleted', promptHint: '' });
    prompts.addPredefinedPrompt('Word Finder', idOf('beta'));
    await mountTab();
    expect(chips()).toEqual(['Gamma (Model One)']);
    await pick('Alpha');
    expect(prompts.predefinedPromptInstances.map((i) => [i.promptType, i.promptId])).toEqual([
      ['Word Finder', idOf('beta')],
      ['Summarize Page', idOf('Gamma')],
      ['Summarize Page', idOf('Alpha')],
    ]);
  });
});

describe('the other sections', () => {
  it('explains how to make a file template while there is none, and lists and deletes them', async () => {
    layout.settingsFileTemplatesOpened = true;
    await mountTab();
    expect([...section('File Templates').querySelectorAll('.file-templates-empty > div')].map((d) => d.textContent)).toEqual([
      'You have no file templates set.',
      'You can create them by opening a file and choosing "Create template from this file".',
    ]);
    prompts.fileTemplates.push({ ...createDocumentNode('Chapter'), id: 't1' }, { ...createDocumentNode('Scene'), id: 't2' });
    await flushPromises();
    const titles = () => [...section('File Templates').querySelectorAll('.file-templates-list .q-item')].map((i) => i.textContent?.trim());
    expect(titles()).toEqual(['Chapter', 'Scene']);
    await click(section('File Templates').querySelector('[aria-label="Delete template"]'));
    expect(titles()).toEqual(['Scene']);
  });

  it('opens at the sections asked for and keeps earlier ones open', async () => {
    layout.openConfiguration('statuses');
    await mountTab();
    const expanded = () =>
      [...document.querySelectorAll('.settings-section.q-expansion-item--expanded')].map((s) => s.querySelector('.q-item__label')?.textContent?.trim());
    expect(expanded()).toEqual(['Statuses']);
    layout.openConfiguration('labels');
    await flushPromises();
    expect(expanded()).toEqual(['Labels', 'Statuses']);
  });
});

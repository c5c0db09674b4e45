// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, Notify, Quasar } from 'quasar';
import { usePromptsStore } from '../../stores/prompts';
import PromptSettingsList from './PromptSettingsList.vue';
import { createI18n } from 'vue-i18n';
import messages from '../../i18n';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let store: ReturnType<typeof usePromptsStore>;

function seed(titles: string[]) {
  store.models = [{ id: 'm1', name: 'Model One', type: 'cloud' }, { id: 'm2', name: 'Model Two', type: 'cloud' }] as never;
  for (const title of titles) store.addNewPrompt('m1', { promptName: title, userPrompt: `Do ${title} with $text` });
}

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  // jsdom has no scrolling; the select menus scroll their options into view
  Element.prototype.scrollTo ??= () => {};
  pinia = createPinia();
  setActivePinia(pinia);
  store = usePromptsStore();
  store.initialise();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  // the notification area stays mounted for the whole file; only the dialogs go
  document.querySelectorAll('body > [id^="q-portal--dialog"]').forEach((el) => el.remove());
});

async function mountList() {
  wrapper = mount(PromptSettingsList, { attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Dialog, Notify } }], pinia, createI18n({ legacy: false, locale: 'en-US', messages })] } });
  await flushPromises();
  return wrapper;
}

const shownTitles = () => [...document.querySelectorAll('.prompt-settings-title')].map((e) => e.textContent?.trim());
const pageButtons = () => [...document.querySelectorAll('.prompt-list-pages .q-btn')].map((b) => b.textContent?.trim()).filter((t) => /^\d+$/.test(t ?? ''));
const card = (title: string) => [...document.querySelectorAll('.prompt-settings-item')].find((c) => c.querySelector('.prompt-settings-title')?.textContent?.trim() === title) as HTMLElement;

async function click(el: Element | null | undefined) {
  if (!el) throw new Error('nothing to click');
  (el as HTMLElement).click();
  await flushPromises();
}

async function typeSearch(text: string) {
  await wrapper!.find('.prompt-list-search input').setValue(text);
  await flushPromises();
}

async function openAdvanced(title: string) {
  await click(card(title).querySelector('.prompt-expand'));
  const tab = [...card(title).querySelectorAll('.q-tab')].find((t) => t.textContent?.includes('Advanced'));
  await click(tab);
}

describe('prompt list', () => {
  const many = Array.from({ length: 25 }, (_, i) => `Prompt ${String(i + 1).padStart(2, '0')}`);

  it.each([
    ['no search', '', 1, 12, 'Prompt 01', 'Prompt 12'],
    ['no search, page 3', '', 3, 1, 'Prompt 25', 'Prompt 25'],
    ['a search, in any case', 'PROMPT 1', 1, 10, 'Prompt 10', 'Prompt 19'],
  ])('pages by twelve: %s', async (_name, search, page, count, first, last) => {
    seed(many);
    await mountList();
    if (search) await typeSearch(search);
    if (page > 1) await click([...document.querySelectorAll('.prompt-list-pages .q-btn')].find((b) => b.textContent?.trim() === String(page)));
    const titles = shownTitles();
    expect(titles).toHaveLength(count);
    expect([titles[0], titles[titles.length - 1]]).toEqual([first, last]);
  });

  it('shows the number of prompts in the search placeholder and pages 1 to 3 for 25 prompts', async () => {
    seed(many);
    await mountList();
    expect(document.querySelector('.prompt-list-search input')?.getAttribute('placeholder')).toBe('Search in 25 prompts...');
    expect(pageButtons()).toEqual(['1', '2', '3']);
  });

  it('shows no prompt and no page for a search without match', async () => {
    seed(many);
    await mountList();
    await typeSearch('nothing like this');
    expect(shownTitles()).toEqual([]);
    expect(pageButtons()).toEqual([]);
  });

  it('puts a clone directly above the prompt it copies and lists it during a search', async () => {
    seed(['Shorten', 'Expand', 'Rewrite']);
    await mountList();
    await typeSearch('expand');
    await click(card('Expand').querySelector('.prompt-clone'));
    expect(shownTitles()).toEqual(['Expand (clone)', 'Expand']);
    expect(store.prompts.map((p) => p.title)).toEqual(['Shorten', 'Expand (clone)', 'Expand', 'Rewrite']);
  });

  it('deletes a prompt at once', async () => {
    seed(['Shorten', 'Expand']);
    await mountList();
    await click(card('Shorten').querySelector('.prompt-delete'));
    expect(shownTitles()).toEqual(['Expand']);
  });
});

describe('keyboard shortcut', () => {
  it.each([
    ['the same shortcut', 3, 3, 'Warning: This shortcut is already assigned to "Expand"'],
    ['Alt+0 on both', 0, 0, 'Warning: This shortcut is already assigned to "Expand"'],
    ['different shortcuts', 3, 4, null],
  ])('%s', async (_name, mine, theirs, warning) => {
    seed(['Shorten', 'Expand']);
    store.updatePrompt(store.prompts[0], { keyboardShortcut: mine });
    store.updatePrompt(store.prompts[1], { keyboardShortcut: theirs });
    await mountList();
    await openAdvanced('Shorten');
    await click(card('Shorten').querySelector('.prompt-shortcut-item .q-item'));
    const shown = card('Shorten').querySelector('.prompt-shortcut-warning')?.textContent?.replace('mdi-alert', '').trim() ?? null;
    expect(shown).toBe(warning);
    expect(card('Shorten').querySelector('.prompt-shortcut-item')?.textContent).toContain(`Press Alt+${mine} to execute this prompt`);
    // the other prompt keeps its shortcut
    expect(store.prompts[1].settings.keyboardShortcut).toBe(theirs);
  });
});

describe('export and import', () => {
  const dialogText = () => (document.querySelector('.prompt-export-dialog textarea, .prompt-import-dialog textarea') as HTMLTextAreaElement | null);
  const dialogButton = (label: string) =>
    [...document.querySelectorAll('.q-dialog .q-btn')].find((b) => b.textContent?.trim() === label);
  // each notification as its message and caption, newest first
  const notice = () =>
    [...document.querySelectorAll('.prompt-import-result .q-notification__message')]
      .map((m) => [...m.childNodes].map((n) => n.textContent?.trim()).filter(Boolean).join(' '))
      .join(' | ');

  async function pasteImport(text: string) {
    await click(document.querySelector('.prompt-import'));
    const area = dialogText()!;
    area.value = text;
    area.dispatchEvent(new Event('input'));
    await flushPromises();
    await click(dialogButton('Import'));
  }

  it('exports one prompt as a single object that imports back as the same prompt', async () => {
    seed(['Shorten', 'Expand']);
    store.updatePrompt(store.prompts[0], { description: 'Makes it short', category: 'Edit', keyboardShortcut: 2 });
    const before = JSON.parse(JSON.stringify(store.prompts[0]));
    await mountList();
    await openAdvanced('Shorten');
    await click(card('Shorten').querySelector('.prompt-export'));
    const exported = dialogText()!.value;
    expect(JSON.parse(exported)).toMatchObject({ id: '[model]_Shorten', modelId: '[model]', title: 'Shorten' });
    await click(dialogButton('Close'));

    store.removePrompt(store.prompts[0]);
    await flushPromises();
    await pasteImport(exported);
    await vi.waitFor(() => expect(notice()).toContain('Imported 1 prompt'));
    const back = store.prompts.find((p) => p.title === 'Shorten');
    expect({ ...back, id: before.id }).toEqual(before);
    expect(shownTitles()).toContain('Shorten');
  });

  it('imports nothing from a file with a bad record and says which one was refused', async () => {
    seed(['Shorten']);
    await mountList();
    const file = JSON.stringify([
      { id: '[model]_A', title: 'A', modelId: '[model]', userPrompt: 'a' },
      { id: '[model]_B', title: 'B', modelId: '[model]', userPrompt: 'b', enabled: 'yes' },
    ]);
    await pasteImport(file);
    await vi.waitFor(() => expect(notice()).toContain('No prompts were imported Prompt 2 "B": "enabled" is not true or false'));
    expect(shownTitles()).toEqual(['Shorten']);
  });

  it('updates a prompt of the same title in place, so what points at it still finds it, and counts added and updated', async () => {
    seed(['Shorten', 'Expand']);
    const shorten = store.prompts[0];
    const agent = store.addProjectAgent();
    agent.promptId = shorten.id;
    await mountList();
    await pasteImport(JSON.stringify([
      { id: '[model]_from_elsewhere', title: 'Shorten', modelId: '[model]', userPrompt: 'Cut $text in half' },
      { id: '[model]_Tighten', title: 'Tighten', modelId: '[model]', userPrompt: 'Tighten $text' },
    ]));
    await vi.waitFor(() => expect(notice()).toContain('Imported 2 prompts 1 added, 1 updated'));
    expect(store.prompts.map((p) => p.title)).toEqual(['Shorten', 'Expand', 'Tighten']);
    expect(store.prompts[0].id).toBe(agent.promptId);
    expect(store.prompts[0].userPrompt).toBe('Cut $text in half');
  });

  it.each([
    ['an empty run', { runs: [null] }, 'Prompt 1 "Shorten": "runs[0]" is not an object'],
    ['tags that are a number', { info: { tags: 5 } }, 'Prompt 1 "Shorten": "info.tags" is not a list'],
    ['an empty parameter', { hasParameters: true, parameters: [null] }, 'Prompt 1 "Shorten": "parameters[0]" is not an object'],
  ])('a same-title prompt with %s imports nothing and keeps the old prompt', async (_name, extra, refusal) => {
    seed(['Shorten', 'Expand']);
    const before = JSON.parse(JSON.stringify(store.prompts));
    await mountList();
    await pasteImport(JSON.stringify([{ id: '[model]_x', title: 'Shorten', modelId: '[model]', userPrompt: 'New', ...extra }]));
    await vi.waitFor(() => expect(notice()).toContain(`No prompts were imported ${refusal}`));
    expect(JSON.parse(JSON.stringify(store.prompts))).toEqual(before);
    expect(shownTitles()).toEqual(['Shorten', 'Expand']);
  });

  it('refuses a file that holds one title twice, by name', async () => {
    seed(['Shorten']);
    await mountList();
    await pasteImport(JSON.stringify([
      { id: '[model]_a', title: 'Twice', modelId: '[model]', userPrompt: 'a' },
      { id: '[model]_b', title: 'Twice', modelId: '[model]', userPrompt: 'b' },
    ]));
    await vi.waitFor(() => expect(notice()).toContain('No prompts were imported Prompt 2 "Twice": prompt 1 has the same title'));
    expect(store.prompts.map((p) => p.title)).toEqual(['Shorten']);
  });

  it('refuses prompts of a model the project does not have', async () => {
    seed(['Shorten']);
    await mountList();
    await pasteImport(JSON.stringify({ id: 'x', title: 'Elsewhere', modelId: 'gone', userPrompt: 'a' }));
    await vi.waitFor(() => expect(notice()).toContain('No prompts were imported "Elsewhere": its AI model is not in this project'));
    expect(store.prompts.map((p) => p.title)).toEqual(['Shorten']);
  });
});

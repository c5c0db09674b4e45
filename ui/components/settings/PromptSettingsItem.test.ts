// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, Notify, Quasar } from 'quasar';

const clipboard = vi.hoisted(() => ({ fail: false, copied: [] as string[] }));
vi.mock('../../services/shell', async (original) => ({
  ...(await original<typeof import('../../services/shell')>()),
  copyTextToClipboard: vi.fn(async (text: string) => {
    if (clipboard.fail) throw new Error('no clipboard');
    clipboard.copied.push(text);
  }),
}));
import { usePromptsStore } from '../../stores/prompts';
import type { PromptDefinition } from '../../lib/types';
import PromptSettingsItem from './PromptSettingsItem.vue';
import messages from '../../i18n';
import { createI18n } from 'vue-i18n';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let store: ReturnType<typeof usePromptsStore>;

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  // jsdom has no scrolling; the select menus scroll their options into view
  Element.prototype.scrollTo ??= () => {};
  pinia = createPinia();
  setActivePinia(pinia);
  store = usePromptsStore();
  store.initialise();
  store.models = [{ id: 'm1', name: 'Model One', type: 'cloud' }] as never;
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  // the notification area is made once per file: keep it, drop the rest
  for (const el of [...document.body.children]) if (!el.querySelector('.q-notifications__list')) el.remove();
});

async function mountItem(prompt: PromptDefinition, startExpanded = true) {
  wrapper = mount(PromptSettingsItem, { props: { prompt, startExpanded }, attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Dialog, Notify } }], pinia, createI18n({ legacy: false, locale: 'en-US', messages })] } });
  await flushPromises();
}

async function click(el: Element | null | undefined) {
  if (!el) throw new Error('nothing to click');
  (el as HTMLElement).click();
  await flushPromises();
}

async function openTab(label: string) {
  await click([...document.querySelectorAll('.q-tab')].find((t) => t.textContent?.includes(label)));
}

const labels = () => [...document.querySelectorAll('.q-field__label, .q-checkbox__label, .q-item__label')].map((l) => l.textContent?.trim());

describe('prompt card', () => {
  it.each([
    ['a selection prompt', 'selection', ['Prompt Type', 'Prompt UI Style'], []],
    ['a chat prompt', 'chat', [], ['Prompt Type', 'Prompt UI Style']],
  ])('AI tab of %s', async (_name, promptType, shown, hidden) => {
    const prompt = store.addNewPrompt('m1', { promptName: 'P' });
    store.updatePrompt(prompt, { promptType });
    await mountItem(store.prompts[0]);
    await openTab('AI Settings');
    for (const label of shown) expect(labels()).toContain(label);
    for (const label of hidden) expect(labels()).not.toContain(label);
  });

  it.each([
    [
      'a selection prompt',
      'selection',
      ['Keyboard Shortcut', 'Advanced Prompt Parameters', 'Chat AI Agent Configuration', 'Prompt Agents (0)', 'Action Buttons (0)', 'Multiple Prompt Executions'],
    ],
    ['a chat prompt', 'chat', ['Keyboard Shortcut', 'Advanced Prompt Parameters']],
  ])('Advanced items of %s', async (_name, promptType, items) => {
    const prompt = store.addNewPrompt('m1', { promptName: 'P' });
    store.updatePrompt(prompt, { promptType });
    await mountItem(store.prompts[0]);
    await openTab('Advanced');
    const shown = [...document.querySelectorAll('.prompt-advanced-settings .q-expansion-item__container > .q-item .q-item__label')].map((l) =>
      l.textContent?.trim(),
    );
    expect(shown).toEqual(items);
  });

  it('adds "Run 1" to a prompt without runs and leaves runs switched off', async () => {
    store.addNewPrompt('m1', { promptName: 'P' });
    const prompt = store.prompts[0];
    Reflect.deleteProperty(prompt, 'runs');
    await mountItem(prompt);
    await openTab('Advanced');
    await click([...document.querySelectorAll('.prompt-runs .q-item')][0]);
    await click(document.querySelector('.prompt-add-run'));
    expect(prompt.runs?.map((r) => r.name)).toEqual(['Run 1']);
    expect(prompt.enablePromptRuns ?? false).toBe(false);
  });

  it('gives the prompt the colour chosen from the swatch', async () => {
    store.addNewPrompt('m1', { promptName: 'P' });
    await mountItem(store.prompts[0]);
    await click(document.querySelector('.prompt-color'));
    await click(document.querySelector('.q-menu [data-color="teal"]'));
    expect(store.prompts[0].color).toBe('teal');
    expect(document.querySelector('.prompt-color')!.classList).toContain('bg-teal-3');
  });

  it('stores a typed new category in the list with the colour white and on the prompt', async () => {
    store.addNewPrompt('m1', { promptName: 'P' });
    await mountItem(store.prompts[0]);
    const input = wrapper!.findAll('.prompt-label-select input')[0];
    await input.setValue('Poetry');
    await input.trigger('keydown', { key: 'Enter', keyCode: 13 });
    await flushPromises();
    expect(store.prompts[0].category).toBe('Poetry');
    expect(store.promptCategories.filter((c) => c.label === 'Poetry')).toEqual([{ label: 'Poetry', color: 'white' }]);
  });
});

describe('Advanced tab', () => {
  const notices = () => [...document.querySelectorAll('.q-notification__message')].map((m) => m.textContent?.trim());

  it.each([
    ['copies the generated JSON with the shell\'s clipboard', false, 'Copied to clipboard'],
    ['tells a failed copy', true, 'Could not copy to the clipboard'],
  ])('Export "Copy" %s', async (_name, fail, notice) => {
    clipboard.fail = fail;
    clipboard.copied = [];
    store.addNewPrompt('m1', { promptName: 'Shorten' });
    await mountItem(store.prompts[0]);
    await openTab('Advanced');
    await click(document.querySelector('.prompt-export'));
    await click([...document.querySelectorAll('.q-dialog .q-btn')].find((b) => b.textContent?.trim() === 'Copy'));
    await vi.waitFor(() => expect(notices()).toContain(notice));
    expect(clipboard.copied.map((t) => JSON.parse(t).title)).toEqual(fail ? [] : ['Shorten']);
  });

  it.each([
    ['presencePenalty', 'overridePresencePenalty', '.prompt-presence-penalty'],
    ['frequencyPenalty', 'overrideFrequencyPenalty', '.prompt-frequency-penalty'],
  ] as const)('the %s field stores a number', async (key, flag, selector) => {
    const prompt = store.addNewPrompt('m1', { promptName: 'P' });
    store.updatePrompt(prompt, { [flag]: true });
    await mountItem(store.prompts[0]);
    await openTab('Advanced');
    await click([...document.querySelectorAll('.prompt-advanced-settings .q-item')].find((i) => i.textContent?.includes('Advanced Prompt Parameters')));
    await wrapper!.find(`${selector} input`).setValue('0.4');
    expect(store.prompts[0].settings[key]).toBe(0.4);
  });

  it.each([
    ['a model with its own default', 8000, 8000],
    ['a model without one', undefined, 4096],
  ])('the max-tokens slider reaches up for %s', async (_name, defaultMaxTokens, max) => {
    store.models = [{ id: 'm1', name: 'Model One', type: 'cloud', defaultMaxTokens }] as never;
    const prompt = store.addNewPrompt('m1', { promptName: 'P' });
    store.updatePrompt(prompt, { overrideMaxTokens: true });
    await mountItem(store.prompts[0]);
    await openTab('Advanced');
    await click([...document.querySelectorAll('.prompt-advanced-settings .q-item')].find((i) => i.textContent?.includes('Advanced Prompt Parameters')));
    expect(document.querySelector('.prompt-max-tokens [aria-valuemax], .prompt-max-tokens[aria-valuemax]')?.getAttribute('aria-valuemax')).toBe(String(max));
  });
});

describe('help badges', () => {
  const t = (key: string) => (messages['en-US'].tooltips.parameters as Record<string, string>)[key];
  const badges = (root: string) => [...document.querySelectorAll(`${root} .help-icon`)].map((b) => b.getAttribute('aria-label'));

  it('the AI tab gives each field its help text', async () => {
    const prompt = store.addNewPrompt('m1', { promptName: 'P', systemPrompt: 'Use $context' });
    store.updatePrompt(prompt, { promptType: 'selection', hasExtendedChatMessages: true, overrideContexts: true });
    await mountItem(store.prompts[0]);
    await openTab('AI Settings');
    expect(badges('.prompt-ai-settings')).toEqual([
      t('promptTypes'),
      t('systemPrompt'),
      t('userPrompt'),
      t('hasExtendedChatMessages'),
      t('userPrompt'),
      t('userPrompt'),
      t('defaultContextTypes'),
      t('excludedContextTypes'),
      t('extraParameters'),
    ]);
  });

  it('each Advanced Prompt Parameters checkbox has its help text', async () => {
    store.addNewPrompt('m1', { promptName: 'P', promptType: 'selection' });
    await mountItem(store.prompts[0]);
    await openTab('Advanced');
    await click([...document.querySelectorAll('.prompt-advanced-settings .q-item')].find((i) => i.textContent?.includes('Advanced Prompt Parameters')));
    const shown = badges('.prompt-advanced-settings .q-expansion-item--expanded');
    expect(shown).toEqual(
      ['temperature', 'topP', 'maxTokens', 'presencePenalty', 'frequencyPenalty', 'hasResultsSeparator', 'pinnedGlobally', 'hiddenInPromptSelector'].map(t),
    );
  });
});

describe('a saved prompt with a broken parameter list', () => {
  it('renders its card and the parameters that are records', async () => {
    const prompt = store.addNewPrompt('m1', { promptName: 'P' });
    store.updatePrompt(prompt, { hasParameters: true });
    store.prompts[0].parameters = [null, { name: 'tone', type: 'Text', values: [], hint: '', default: '', required: false, prefixWith: '', suffixWith: '' }] as never;
    const errors = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await mountItem(store.prompts[0]);
    await openTab('AI Settings');
    expect([...document.querySelectorAll('.prompt-parameter .q-item__label')].map((l) => l.textContent?.trim())).toEqual(['tone']);
    expect(errors.mock.calls.filter((c) => String(c[0]).includes('Unhandled error'))).toEqual([]);
  });
});

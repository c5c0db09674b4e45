// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, Quasar } from 'quasar';
import { usePromptsStore } from '../../stores/prompts';
import type { PromptDefinition } from '../../lib/types';
import PromptSettingsItem from './PromptSettingsItem.vue';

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
  document.body.innerHTML = '';
});

async function mountItem(prompt: PromptDefinition, startExpanded = true) {
  wrapper = mount(PromptSettingsItem, { props: { prompt, startExpanded }, attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Dialog } }], pinia] } });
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

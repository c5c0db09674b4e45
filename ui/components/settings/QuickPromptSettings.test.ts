// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, Quasar } from 'quasar';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import QuickPromptSettings from './QuickPromptSettings.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  Element.prototype.scrollTo ??= () => {};
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

it('shows the chosen prompt opened, without the list buttons, and closes', async () => {
  const prompts = usePromptsStore();
  prompts.initialise();
  prompts.models = [{ id: 'm1', name: 'Model One', type: 'cloud' }] as never;
  const prompt = prompts.addNewPrompt('m1', { promptName: 'Tighten' });
  const layout = useLayoutStore();
  layout.quickPromptSettingsPrompt = prompt as never;
  layout.quickPromptSettingsOpen = true;
  wrapper = mount(QuickPromptSettings, { attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Dialog } }], pinia] } });
  await flushPromises();

  const card = document.querySelector<HTMLElement>('.quick-prompt-settings')!;
  expect(card.querySelector('.text-h6')?.textContent).toBe('Prompt Settings');
  expect(card.querySelector('.prompt-settings-title')?.textContent?.trim()).toBe('Tighten');
  expect([...card.querySelectorAll('.q-tab')].map((t) => t.textContent?.trim())).toEqual(['General', 'AI Settings & Parameters', 'Advanced']);
  expect(card.querySelector('[aria-label="Clone"]')).toBeNull();

  card.querySelector<HTMLElement>('[aria-label="Close"]')!.click();
  await vi.waitFor(() => expect(document.querySelector('.quick-prompt-settings')).toBeNull());
});

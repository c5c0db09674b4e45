// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { createPrompt } from '../../lib/records/prompts';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import PromptSelectorDialog from './PromptSelectorDialog.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => wrapper?.unmount());

it('opens with its flag, and a clicked entry closes it and runs the prompt on the page text', async () => {
  const prompts = usePromptsStore();
  const layout = useLayoutStore();
  prompts.models = [{ id: 'm', name: 'M', type: 'cloud', enabled: true, downloaded: true }];
  const tighten = { ...createPrompt('m', { promptName: 'Tighten', promptType: 'selection', promptCategory: 'Edit' }), id: 't' };
  prompts.prompts = [tighten];
  const runPrompt = vi.spyOn(prompts, 'runPrompt').mockReturnValue(undefined as never);
  wrapper = mount(PromptSelectorDialog, { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  expect(document.body.textContent).not.toContain('Prompt selector (ALT + P)');

  layout.openPromptSelectorDialog();
  await flushPromises();
  expect(document.querySelector('.q-dialog')?.textContent).toContain('Prompt selector (ALT + P)');
  [...document.querySelectorAll<HTMLElement>('.category-button')].find((b) => b.textContent?.includes('Edit'))!.click();
  await flushPromises();
  document.querySelector<HTMLElement>('.prompt-entry')!.click();
  await flushPromises();

  expect(layout.showPromptSelectorDialog).toBe(false);
  expect(runPrompt).toHaveBeenCalledWith({ prompt: prompts.prompts[0], text: '' });
});

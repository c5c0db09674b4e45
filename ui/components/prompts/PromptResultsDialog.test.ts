// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Editor } from '@tiptap/core';
import { Quasar } from 'quasar';
import { createEditorExtensions } from '../editor/editorExtensions';
import { createPrompt } from '../../lib/records/prompts';
import { useEditorStore } from '../../stores/editor';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import PromptResultsDialog from './PromptResultsDialog.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let editor: Editor | null = null;
beforeEach(() => {
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  editor?.destroy();
});

it('shows the prompt results, and runs an insert prompt on the whole page as Markdown', async () => {
  const prompts = usePromptsStore();
  prompts.models = [{ id: 'm', name: 'M', type: 'cloud', enabled: true, downloaded: true }];
  prompts.prompts = [
    { ...createPrompt('m', { promptName: 'Continue', promptType: 'insert', promptCategory: 'Write' }), id: 'c' },
    { ...createPrompt('m', { promptName: 'Only on selections', promptType: 'selection', promptCategory: 'Write' }), id: 's' },
  ];
  editor = new Editor({ element: document.createElement('div'), content: '<p><strong>Bold</strong> start</p>', extensions: createEditorExtensions(() => '') });
  useEditorStore().setEditor(editor);
  const runPrompt = vi.spyOn(prompts, 'runPrompt').mockReturnValue(undefined as never);
  wrapper = mount(PromptResultsDialog, { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  useLayoutStore().promptResultsDialogOpened = true;
  await flushPromises();
  expect(document.querySelector('.prompt-results-dialog')?.textContent).toContain('No prompt results to display.');

  document.querySelector<HTMLElement>('.new-prompt-button')!.click();
  await flushPromises();
  [...document.querySelectorAll<HTMLElement>('.category-button')].find((b) => b.textContent?.includes('Write'))!.click();
  await flushPromises();
  const titles = [...document.querySelectorAll('.prompt-entry .ellipsis')].map((e) => e.textContent?.trim());
  expect(titles).toEqual(['Continue']);
  document.querySelector<HTMLElement>('.prompt-entry')!.click();
  await flushPromises();
  expect(runPrompt).toHaveBeenCalledWith({ prompt: prompts.prompts[0], text: '**Bold** start' });
});

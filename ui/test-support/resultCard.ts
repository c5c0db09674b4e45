// Fixtures of the result card's component tests: a record as the run pipeline makes it, and the
// card mounted on it with the real stores.
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import type { Pinia } from 'pinia';
import { Dialog, Notify, Quasar } from 'quasar';
import { usePromptsStore } from '../stores/prompts';
import type { PromptRequest, PromptResultRecord } from '../lib/prompt/records';
import PromptResult from '../components/prompts/PromptResult.vue';
import { promptSketch } from './records';

export type RecordExtra = Partial<PromptResultRecord> & { promptStyle?: string; promptType?: string; promptExtra?: Record<string, unknown> };

export function resultRecord(extra: RecordExtra = {}): PromptResultRecord {
  const { promptStyle, promptType, promptExtra, ...rest } = extra;
  const prompt = promptSketch({ id: 'p1', title: 'Rewrite', modelId: 'm1', promptType: promptType ?? 'selection', promptStyle: promptStyle ?? 'change', ...promptExtra });
  const request: PromptRequest = { prompt, text: 'The cat sat.', clear: true };
  return { request, prompt, text: '', originalText: '', meta: null, type: 'text', waitingForResponse: false, collapsed: false, isGenerating: false, ...rest };
}

/** Mounts the card on a record kept in the store's lists, so that it is reactive as in the app. */
export async function mountCard(pinia: Pinia, record: PromptResultRecord, props: Record<string, unknown> = {}) {
  const prompts = usePromptsStore();
  prompts.suggestPromptResults.push(record);
  const stored = prompts.suggestPromptResults[prompts.suggestPromptResults.length - 1] as PromptResultRecord;
  const wrapper = mount(PromptResult, {
    attachTo: document.body,
    props: { promptResult: stored, ...props },
    global: { plugins: [[Quasar, { plugins: { Notify, Dialog } }], pinia] },
  });
  await flushPromises();
  return { wrapper, prompts, stored };
}

/** Opens the menu behind `trigger` and clicks its entry labelled `label`. */
export async function clickMenuEntry(wrapper: VueWrapper, trigger: string, label: string): Promise<void> {
  await wrapper.find(trigger).trigger('click');
  await flushPromises();
  const item = [...document.querySelectorAll('.q-menu .q-item')].find((el) => el.textContent?.trim() === label);
  if (!item) throw new Error(`no menu entry "${label}"`);
  (item as HTMLElement).click();
  await flushPromises();
}

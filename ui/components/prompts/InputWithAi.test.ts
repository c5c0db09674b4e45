// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import type { PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import InputWithAi from './InputWithAi.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  const prompts = usePromptsStore();
  prompts.models = [{ id: 'm1', name: 'Cloud Mini' }] as never;
  prompts.prompts = [
    { id: 'a', title: 'Summarize', modelId: 'm1', promptType: 'general' },
    { id: 'b', title: 'Other', modelId: 'm1', promptType: 'general' },
    { id: 'c', title: 'Shorten', modelId: 'm1', promptType: 'general' },
  ] as never;
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

async function mountField(props: Record<string, unknown> = {}) {
  wrapper = mount(InputWithAi, {
    props: {
      modelValue: 'typed by hand',
      label: 'Synopsis',
      promptIds: ['c', 'a'],
      promptInput: '<p>The page text.</p>',
      'onUpdate:modelValue': (v: string) => wrapper!.setProps({ modelValue: v }),
      ...props,
    },
    attachTo: document.body,
    global: { plugins: [Quasar, pinia] },
  });
  await flushPromises();
  return wrapper;
}

const field = () => wrapper!.find('textarea, input').element as HTMLInputElement;
const menuEntries = () => [...document.querySelectorAll('.ai-field-menu .q-item')].map((i) => i.textContent?.trim());

async function openMenu() {
  await wrapper!.find('.ai-field-button').trigger('click');
  await flushPromises();
}

async function choose(label: string) {
  await openMenu();
  const item = [...document.querySelectorAll<HTMLElement>('.ai-field-menu .q-item')].find((i) => i.textContent?.trim() === label)!;
  item.click();
  await flushPromises();
}

/** A run that streams `pieces` and ends with `final` (null: a failed run). */
function fakeRun(pieces: string[], final: Partial<PromptResultRecord> | null) {
  const seen: PromptRequest[] = [];
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  vi.spyOn(usePromptsStore(), 'runPrompt').mockImplementation(((request: PromptRequest) => {
    seen.push(request);
    const record = { request, prompt: request.prompt, text: '', originalText: '', meta: null, type: 'text', waitingForResponse: false, collapsed: false } as PromptResultRecord;
    return (async () => {
      let so = '';
      for (const p of pieces) {
        so += p;
        record.text = so;
        record.originalText = so;
        request.onOutput?.(so, p, false, false, request, record);
      }
      await gate;
      return final ? Object.assign(record, final) : null;
    })();
  }) as never);
  return { seen, release };
}

describe('the AI text field', () => {
  it('offers the given prompts in store order with their model, then Edit...', async () => {
    await mountField({ type: 'textarea' });
    await openMenu();
    expect(menuEntries()).toEqual(['Summarize (Cloud Mini)', 'Shorten (Cloud Mini)', 'Edit...']);
    const layout = useLayoutStore();
    const open = vi.spyOn(layout, 'openConfiguration').mockImplementation(() => undefined);
    [...document.querySelectorAll<HTMLElement>('.ai-field-menu .q-item')].at(-1)!.click();
    expect(open).toHaveBeenCalledWith('predefinedPrompts');
  });

  it('runs the prompt silently on its input and puts the answer in on insert, without quotes', async () => {
    await mountField({ type: 'textarea' });
    const run = fakeRun(['"They meet ', 'at dawn."'], { text: '"They meet at dawn."', originalText: '"They meet at dawn."' });
    await choose('Summarize (Cloud Mini)');
    expect(run.seen[0]).toMatchObject({
      prompt: { id: 'a' },
      text: '<p>The page text.</p>',
      clear: true,
      silent: true,
      forceBypassMoreParameters: true,
      appendContext: [{ id: 'Context_Input text', contextType: 'Dynamic', value: '<p>The page text.</p>' }],
    });
    // streaming: the answer shows with a spinner, the field is untouched
    expect(document.querySelector('.ai-field-answer .prompt-result-body')?.textContent).toContain('They meet at dawn.');
    expect(document.querySelector('.ai-field-answer > .row .q-spinner')).not.toBeNull();
    expect(field().value).toBe('typed by hand');
    run.release();
    await flushPromises();
    expect(document.querySelector('.ai-field-answer > .row .q-spinner')).toBeNull();
    (document.querySelector('.ai-field-answer .prompt-result-insert') as HTMLElement).click();
    await flushPromises();
    expect(wrapper!.emitted('update:modelValue')!.at(-1)).toEqual(['They meet at dawn.']);
    expect(field().value).toBe('They meet at dawn.');
    expect(document.querySelector('.ai-field-answer')).toBeNull();
  });

  it.each([
    { name: 'a failed run', final: null },
    { name: 'a run that ends with an error', final: { error: 'Guests cannot use cloud models', text: '' } },
  ])('after $name keeps the typed text and shows no answer', async ({ final }) => {
    await mountField();
    const run = fakeRun(['Half an ans'], final);
    await choose('Summarize (Cloud Mini)');
    run.release();
    await flushPromises();
    expect(document.querySelector('.ai-field-answer')).toBeNull();
    expect(wrapper!.find('.ai-field-button .q-spinner').exists()).toBe(false);
    expect(field().value).toBe('typed by hand');
    expect(wrapper!.emitted('update:modelValue')).toBeUndefined();
  });

  it('closes the answer without touching the field', async () => {
    await mountField();
    const run = fakeRun(['Short.'], { text: 'Short.', originalText: 'Short.' });
    await choose('Shorten (Cloud Mini)');
    run.release();
    await flushPromises();
    (document.querySelector('.ai-field-answer .mdi-close')!.closest('.q-btn') as HTMLElement).click();
    await flushPromises();
    expect(document.querySelector('.ai-field-answer')).toBeNull();
    expect(field().value).toBe('typed by hand');
  });

  it('follows the bound value, emits typing, and turns Ctrl+Enter into an event', async () => {
    await mountField();
    await wrapper!.setProps({ modelValue: 'from outside' });
    expect(field().value).toBe('from outside');
    await wrapper!.find('input').setValue('typed');
    expect(wrapper!.emitted('update:modelValue')!.at(-1)).toEqual(['typed']);
    for (const mod of [{ ctrlKey: true }, { metaKey: true }]) {
      const press = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...mod });
      field().dispatchEvent(press);
      expect(press.defaultPrevented).toBe(true);
    }
    expect(wrapper!.emitted('ctrlEnter')).toHaveLength(2);
  });
});

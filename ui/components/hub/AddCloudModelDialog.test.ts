// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Quasar } from 'quasar';

const searches: [string, number][] = [];
vi.mock('../../services/backend', () => ({
  apiSearchOpenRouterModels: async (text: string, take: number) => {
    searches.push([text, take]);
    return text === 'llama'
      ? [{ id: 'meta-llama/llama-3.1-8b', name: 'Llama 3.1 8B', description: 'x'.repeat(300), context_length: 8192 }]
      : [];
  },
}));
const installed: unknown[] = [];
vi.mock('../../stores/hubImport', async (original) => ({
  ...(await original<typeof import('../../stores/hubImport')>()),
  importHubItem: async (pack: unknown) => void installed.push(pack),
}));

import AddCloudModelDialog from './AddCloudModelDialog.vue';

let wrapper: VueWrapper | null = null;
beforeEach(() => {
  searches.length = 0;
  installed.length = 0;
  document.body.innerHTML = '';
  setActivePinia(createPinia());
  vi.useFakeTimers();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

async function type(text: string) {
  const input = document.querySelector<HTMLInputElement>('.q-dialog input')!;
  input.value = text;
  input.dispatchEvent(new Event('input'));
  await flushPromises();
}

it('searches once after half a second of quiet, never for fewer than three characters, and imports the pick', async () => {
  wrapper = mount(AddCloudModelDialog, { props: { modelValue: true }, attachTo: document.body, global: { plugins: [Quasar] } });
  await flushPromises();
  await type('ll');
  await vi.advanceTimersByTimeAsync(1000);
  expect(searches).toEqual([]);

  await type('lla');
  await vi.advanceTimersByTimeAsync(200);
  await type('llama');
  await vi.advanceTimersByTimeAsync(499);
  expect(searches).toEqual([]);
  await vi.advanceTimersByTimeAsync(1);
  await flushPromises();
  expect(searches).toEqual([['llama', 100]]);

  const item = document.querySelector('.q-dialog .q-item')!;
  expect(item.textContent).toContain('Llama 3.1 8B');
  expect(item.querySelector('.q-item__label--caption')!.textContent!.trim().length).toBeLessThan(210);
  [...item.querySelectorAll('button')].find((b) => b.textContent?.includes('Import'))!.click();
  await flushPromises();
  expect(installed).toEqual([
    expect.objectContaining({ models: [expect.objectContaining({ id: 'openrouter_meta-llama/llama-3.1-8b', name: 'Llama 3.1 8B', contextSize: 8192 })] }),
  ]);
  expect(wrapper.emitted('update:modelValue')).toEqual([[false]]);
});

it('says when nothing was found', async () => {
  wrapper = mount(AddCloudModelDialog, { props: { modelValue: true }, attachTo: document.body, global: { plugins: [Quasar] } });
  await flushPromises();
  await type('zzzz');
  await vi.advanceTimersByTimeAsync(500);
  await flushPromises();
  expect(document.querySelector('.q-dialog')!.textContent).toContain('No models found');
});

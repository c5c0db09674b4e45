// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import PromptPicker from './PromptPicker.vue';

const choices = [
  { label: 'Brainstorm Ideas (Writer)', value: 'b' },
  { label: 'Suggest Next Scene (Writer)', value: 's' },
  { label: 'Plot twists (Local)', value: 'p' },
];

let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.innerHTML = '';
});
afterEach(() => wrapper?.unmount());

const shown = () => [...document.querySelectorAll('.prompt-picker-menu .q-list .q-item')].map((i) => i.textContent?.trim());

it('shows the placeholder, filters by the search text ignoring case, and emits the clicked choice', async () => {
  wrapper = mount(PromptPicker, { props: { prompts: choices, placeholder: 'Add prompt...' }, attachTo: document.body, global: { plugins: [Quasar] } });
  expect(wrapper.text()).toBe('Add prompt...');
  await wrapper.find('.prompt-picker').trigger('click');
  await flushPromises();
  expect(shown()).toEqual(choices.map((c) => c.label));
  const search = document.querySelector<HTMLInputElement>('.prompt-picker-menu input')!;
  search.value = 'WRITER';
  search.dispatchEvent(new Event('input'));
  await flushPromises();
  expect(shown()).toEqual(['Brainstorm Ideas (Writer)', 'Suggest Next Scene (Writer)']);
  search.value = 'nothing like it';
  search.dispatchEvent(new Event('input'));
  await flushPromises();
  expect(shown()).toEqual(['No prompts found']);
  search.value = 'twist';
  search.dispatchEvent(new Event('input'));
  await flushPromises();
  document.querySelector<HTMLElement>('.prompt-picker-menu .q-list .q-item')!.click();
  await flushPromises();
  expect(wrapper.emitted('update:modelValue')).toEqual([[choices[2]]]);
});

it('labels itself with the chosen prompt and marks it in the list', async () => {
  wrapper = mount(PromptPicker, { props: { prompts: choices, modelValue: choices[1] }, attachTo: document.body, global: { plugins: [Quasar] } });
  expect(wrapper.text()).toBe('Suggest Next Scene (Writer)');
  await wrapper.find('.prompt-picker').trigger('click');
  await flushPromises();
  const marked = [...document.querySelectorAll('.prompt-picker-menu .q-list .q-item')].filter((i) => i.querySelector('.mdi-check'));
  expect(marked.map((i) => i.textContent?.trim())).toEqual(['Suggest Next Scene (Writer)']);
});

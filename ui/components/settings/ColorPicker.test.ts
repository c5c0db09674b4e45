// @vitest-environment jsdom
import { afterEach, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import ColorPicker from './ColorPicker.vue';

let wrapper: VueWrapper | null = null;
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

it('offers the palette in three columns of six and emits the colour clicked', async () => {
  wrapper = mount(ColorPicker, { props: { modelValue: 'teal', shade: '5' }, attachTo: document.body, global: { plugins: [Quasar] } });
  expect(wrapper.classes()).toContain('bg-teal-5');
  (wrapper.element as HTMLElement).click();
  await flushPromises();
  const columns = [...document.querySelectorAll('.q-menu .q-list')].map((list) =>
    [...list.querySelectorAll<HTMLElement>('[data-color]')].map((item) => item.dataset.color),
  );
  expect(columns).toEqual([
    ['red', 'pink', 'purple', 'deep-purple', 'indigo', 'blue'],
    ['light-blue', 'cyan', 'teal', 'green', 'light-green', 'lime'],
    ['yellow', 'amber', 'orange', 'deep-orange', 'brown', 'blue-grey'],
  ]);
  expect(document.querySelector('.q-menu [data-color="lime"] .bg-lime-5')).not.toBeNull();
  document.querySelector<HTMLElement>('.q-menu [data-color="deep-orange"]')!.click();
  await flushPromises();
  expect(wrapper.emitted('update:modelValue')).toEqual([['deep-orange']]);
});

// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { h, nextTick, ref } from 'vue';
import { useLayoutStore } from '../../stores/layout';
import { AppSettings, warmSplitOffScreens } from './splitOffScreens';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
  // the settings' tabs watch their size
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(() => {
  wrapper?.unmount();
  vi.unstubAllGlobals();
});

it('shows a warmed screen on its first opening without waiting for its module again', async () => {
  await warmSplitOffScreens([AppSettings]);
  const open = ref(false);
  wrapper = mount(() => (open.value ? h(AppSettings) : null), { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  useLayoutStore().setSettingsOpen(true);
  open.value = true;
  // the update that opens it, and the dialog's own showing that follows it
  await nextTick();
  await nextTick();
  expect(document.querySelector('.q-dialog')?.textContent).toContain('Project Settings');
});

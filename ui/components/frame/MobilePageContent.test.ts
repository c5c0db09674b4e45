// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { h } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { QLayout, QPage, QPageContainer, Quasar } from 'quasar';
import { useLayoutStore } from '../../stores/layout';
import MobilePageContent from './MobilePageContent.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.unstubAllGlobals();
});

describe('the mobile page', () => {
  it.each([
    { action: 'Open Prompts', check: (layout: ReturnType<typeof useLayoutStore>) => layout.promptResultsDialogOpened },
    { action: 'Open AI Agent', check: (layout: ReturnType<typeof useLayoutStore>) => !layout.rightDrawerOpen },
  ])('$action from the floating button', async ({ action, check }) => {
    // the floating button sits on the layout, as in the narrow layout; jsdom has no resize observer
    vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
    const Host = () => h(QLayout, () => h(QPageContainer, () => h(QPage, () => h(MobilePageContent))));
    wrapper = mount(Host, { attachTo: document.body, global: { plugins: [Quasar, pinia], stubs: { FileDetail: true } } });
    await flushPromises();
    await wrapper.find('[aria-label="Actions"] > .q-btn').trigger('click');
    expect(wrapper.find('.q-fab--opened').exists()).toBe(true);
    await flushPromises();
    await wrapper.find(`[aria-label="${action}"]`).trigger('click');
    await flushPromises();
    expect(check(useLayoutStore())).toBe(true);
    expect(wrapper.find('.q-fab--opened').exists()).toBe(false);
  });
});

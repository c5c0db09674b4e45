// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { useFilesStore } from '../../stores/files';
import LeftMenuComponent from '../files/LeftMenuComponent.vue';
import FileDetail from './FileDetail.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  // jsdom has no resize observer
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const titleField = () => document.querySelector<HTMLInputElement>('#fileHeader input');

describe('the title of a new page', () => {
  it('can be typed at once after "Add" when no page was open at start', async () => {
    const files = useFilesStore();
    await files.loadProject({ projectName: 'Empty', projectId: 'empty-1', data: { projectId: 'empty-1', files: [] }, userSettings: {} } as never, false, false);
    expect(files.selectedFile).toBeNull();
    const Host = defineComponent(() => () => h('div', [h(LeftMenuComponent), h(FileDetail)]));
    wrapper = mount(Host, { attachTo: document.body, global: { plugins: [Quasar, pinia], stubs: { TextEditor: true } } });
    await flushPromises();
    expect(titleField()).toBeNull();

    const add = [...document.querySelectorAll<HTMLElement>('.q-btn')].find((b) => b.querySelector('.q-icon')?.textContent === 'add');
    add!.click();
    await vi.waitFor(() => {
      const field = titleField();
      expect(field?.value).toBe('New');
      expect(document.activeElement).toBe(field);
      expect([field!.selectionStart, field!.selectionEnd]).toEqual([0, 3]);
    });
  });
});

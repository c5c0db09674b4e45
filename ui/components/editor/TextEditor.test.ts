// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { usePromptsStore } from '../../stores/prompts';
import TextEditor from './TextEditor.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

async function mountEditor() {
  wrapper = mount(TextEditor, {
    attachTo: document.body,
    props: { modelValue: '<p>The keeper climbed the stairs.</p>', pageId: 'p1' },
    global: { plugins: [Quasar, pinia] },
  });
  await flushPromises();
  return wrapper;
}

describe("the toolbar's page information", () => {
  it('shows the token count of the open page while the pointer is over it, else an icon', async () => {
    const editor = await mountEditor();
    usePromptsStore().currentTokensCount = 1234;
    const info = editor.find('.page-info');
    expect(info.text()).not.toContain('tokens');
    expect(info.find('.q-icon').text()).toBe('info_outline');

    // the two fade into each other: wait for the swap, not for a time
    await info.trigger('mouseenter');
    await vi.waitFor(() => expect(info.text()).toBe('~1234 tokens'));

    usePromptsStore().currentTokensCount = 1300;
    await vi.waitFor(() => expect(info.text()).toBe('~1300 tokens'));

    await info.trigger('mouseleave');
    await vi.waitFor(() => expect(info.text()).toBe('info_outline'));
  });

  it('opens the prompt selector from the "Prompts" button', async () => {
    const editor = await mountEditor();
    expect(document.querySelector('#promptSelectorCategories')).toBeNull();
    await editor.find('#togglePrompts').trigger('click');
    await vi.waitFor(() => expect(document.querySelector('#promptSelectorCategories')?.textContent).toContain('New Prompt'));
  });
});

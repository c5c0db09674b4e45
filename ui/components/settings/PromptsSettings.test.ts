// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, Notify, Quasar } from 'quasar';
import { createI18n } from 'vue-i18n';
import messages from '../../i18n';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import PromptsSettings from './PromptsSettings.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  Element.prototype.scrollTo ??= () => {};
  pinia = createPinia();
  setActivePinia(pinia);
  usePromptsStore().initialise();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  // the notification area is made once per file: keep it, drop the rest
  for (const el of [...document.body.children]) if (!el.querySelector('.q-notifications__list')) el.remove();
});

async function mountBody() {
  wrapper = mount(PromptsSettings, {
    attachTo: document.body,
    global: { plugins: [[Quasar, { plugins: { Dialog, Notify } }], pinia, createI18n({ legacy: false, locale: 'en-US', messages })] },
  });
  await flushPromises();
}

const panel = () => document.querySelector('.q-tab-panel') as HTMLElement;
const buttons = () => [...panel().querySelectorAll('.q-btn')].map((b) => b.textContent?.replace(/^\S+(?=[A-Z])/, '').trim());

describe('the prompts panel', () => {
  it('without models shows only the banner and the hub button', async () => {
    await mountBody();
    expect(panel().querySelector('.no-models-banner')?.textContent?.trim()).toBe('You have not added any AI models yet. Visit Tolvane Hub to get started!');
    expect(panel().querySelectorAll('.q-btn')).toHaveLength(1);
    expect(panel().querySelector('.hub-button')).not.toBeNull();
    expect(panel().querySelectorAll('input, .q-select, .q-pagination, .prompt-import')).toHaveLength(0);
  });

  it('with a model shows the list with its search, filters and import', async () => {
    usePromptsStore().models = [{ id: 'm1', name: 'Model One', type: 'cloud' }] as never;
    await mountBody();
    expect(panel().querySelector('.no-models-banner')).toBeNull();
    expect(panel().querySelector('.prompt-list-search')).not.toBeNull();
    expect(panel().querySelector('.prompt-import')).not.toBeNull();
    expect(buttons()).toEqual(expect.arrayContaining([expect.stringContaining('Add prompt')]));
  });

  it('"Add prompt" of a body opened without models is refused with a message', async () => {
    await mountBody();
    // a model added from the models tab while the dialog stays open
    usePromptsStore().models = [{ id: 'm1', name: 'Model One', type: 'cloud' }] as never;
    await flushPromises();
    (panel().querySelector('.add-prompt') as HTMLElement).click();
    await flushPromises();
    await vi.waitFor(() =>
      expect([...document.querySelectorAll('.q-notification__message')].map((m) => m.textContent?.trim())).toContain('No models available. Add a model first.'),
    );
    expect(useLayoutStore().addPromptDialogOpened).toBe(false);
  });
});

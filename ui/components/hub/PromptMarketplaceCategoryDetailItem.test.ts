// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Quasar } from 'quasar';
import { toHubItem } from '../../lib/hubImport';

const imports: { id: unknown; collection: string; tracker: unknown[] }[] = [];
let answer: () => Promise<void> = async () => {};
vi.mock('./hubMarketplace', () => ({
  useHubMarketplace: () => ({
    importFromMarketplace: (id: unknown, collection: string, options: { importedTracker: unknown[] }) => {
      imports.push({ id, collection, tracker: options.importedTracker });
      return answer();
    },
  }),
}));
const shown: unknown[] = [];
vi.mock('../../services/notifier', () => ({ notify: (options: unknown) => (shown.push(options), () => {}) }));

import Card from './PromptMarketplaceCategoryDetailItem.vue';

let wrapper: VueWrapper | null = null;
beforeEach(() => {
  imports.length = 0;
  shown.length = 0;
  document.body.innerHTML = '';
  setActivePinia(createPinia());
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  vi.useFakeTimers();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

const pack = toHubItem({ id: 9, name: 'Starter', img: 'cover', prompts: 'Chat\nRewrite' })!;
const button = () => wrapper!.find('.q-card__actions').text();

describe('a hub card', () => {
  it('shows "Importing..." for five seconds even when the import ends sooner, then "Imported"', async () => {
    answer = async () => {
      imports[0].tracker.push(9);
    };
    wrapper = mount(Card, { props: { item: pack, category: 'Packs' }, global: { plugins: [Quasar] } });
    expect(wrapper.text()).toContain('Rewrite');
    await wrapper.findAll('button').find((b) => b.text().includes('Import'))!.trigger('click');
    await flushPromises();
    expect(imports.map((i) => [i.id, i.collection])).toEqual([[9, 'Packs']]);
    expect(button()).toContain('Importing...');
    await vi.advanceTimersByTimeAsync(4999);
    expect(button()).toContain('Importing...');
    await vi.advanceTimersByTimeAsync(1);
    expect(button()).toBe('Imported');
  });

  it('tells the writer when the import fails, and offers "Import" again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    answer = async () => {
      throw new Error('Service Unavailable');
    };
    wrapper = mount(Card, { props: { item: pack, category: 'Packs' }, global: { plugins: [Quasar] } });
    await wrapper.findAll('button').find((b) => b.text().includes('Import'))!.trigger('click');
    await flushPromises();
    expect(shown).toEqual([expect.objectContaining({ message: 'Could not import Starter', caption: 'Service Unavailable', color: 'negative' })]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(button()).toBe('Import');
  });

  it('offers no import of a local model while Ollama does not answer', async () => {
    const local = toHubItem({ id: 3, name: 'Llama', category: 'Ollama', itemId: 'ollama_llama3.1' })!;
    wrapper = mount(Card, { props: { item: local, category: 'Models', modelCategory: 'Ollama', importBlocked: true }, global: { plugins: [Quasar] } });
    const importButton = wrapper.findAll('button').find((b) => b.text().includes('Import'))!;
    expect(importButton.attributes('disabled')).toBeDefined();
    await importButton.trigger('click');
    expect(imports).toEqual([]);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Quasar } from 'quasar';
import { toHubItem, type HubCollection, type HubItem } from '../../lib/hubImport';

const reads: { collection: HubCollection; category: string | null; answer: (items: HubItem[]) => void; fail: (e: Error) => void }[] = [];
vi.mock('../../services/hubItems', () => ({
  readHubItems: (collection: HubCollection, category: string | null) =>
    new Promise<HubItem[]>((resolve, reject) => reads.push({ collection, category, answer: resolve, fail: reject })),
}));

import { usePromptsStore } from '../../stores/prompts';
import PromptMarketplaceCategoryDetail from './PromptMarketplaceCategoryDetail.vue';

const item = (id: number, name: string, fields: Record<string, unknown> = {}) => toHubItem({ id, name, ...fields })!;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  reads.length = 0;
  document.body.innerHTML = '';
  setActivePinia(createPinia());
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  // no frames to wait for, unless a case paints them itself
  vi.stubGlobal('requestAnimationFrame', undefined);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

function mountPage(category: HubCollection) {
  wrapper = mount(PromptMarketplaceCategoryDetail, { props: { category }, attachTo: document.body, global: { plugins: [Quasar] } });
  return wrapper;
}
const cardNames = () => [...document.querySelectorAll('.hub-card-name')].map((n) => n.textContent?.trim());

describe('a hub page', () => {
  it('drops the late answer of a page already left', async () => {
    const page = mountPage('Models');
    await page.setProps({ category: 'Packs' });
    expect(reads.map((r) => `${r.collection}:${r.category}`)).toEqual(['Models:Cloud', 'Packs:null']);
    reads[1].answer([item(9, 'Starter')]);
    await flushPromises();
    reads[0].answer([item(1, 'A model')]);
    await flushPromises();
    expect(page.text()).toContain('Welcome to Tolvane Hub');
    expect(cardNames()).toEqual(['Starter']);
    expect(document.querySelector('.q-spinner')).toBeNull();
  });

  it('shows featured items first under their heading', async () => {
    mountPage('Packs');
    reads[0].answer([item(1, 'Plain'), item(2, 'Star', { featured: true })]);
    await flushPromises();
    expect(cardNames()).toEqual(['Star', 'Plain']);
    expect(document.body.textContent).toContain('Featured models');
  });

  it('keeps the list when a read fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const page = mountPage('Packs');
    reads[0].answer([item(1, 'Kept')]);
    await flushPromises();
    await page.setProps({ category: 'Prompt_Packages' });
    usePromptsStore().models.push({ id: 'm', name: 'M', type: 'cloud' });
    reads[1].fail(new Error('503'));
    await flushPromises();
    expect(cardNames()).toEqual(['Kept']);
    expect(document.querySelector('.q-spinner')).toBeNull();
  });

  it('shows no prompt packs until a model is installed', async () => {
    mountPage('Prompt_Packages');
    reads[0].answer([item(1, 'Essentials')]);
    await flushPromises();
    expect(cardNames()).toEqual([]);
    expect(document.body.textContent).toContain('No models available. Add a model first.');
    usePromptsStore().models.push({ id: 'm', name: 'M', type: 'cloud' });
    await flushPromises();
    expect(cardNames()).toEqual(['Essentials']);
  });

  it('paints its opening frame before it builds the cards of an answer that came first', async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => frames.push(run));
    mountPage('Packs');
    reads[0].answer([item(1, 'Starter')]);
    await flushPromises();
    expect(cardNames()).toEqual([]);
    expect(document.querySelector('.q-spinner')).not.toBeNull();
    for (const run of frames.splice(0)) run(performance.now());
    await new Promise((resolve) => setTimeout(resolve, 5));
    await flushPromises();
    expect(cardNames()).toEqual(['Starter']);
    expect(document.querySelector('.q-spinner')).toBeNull();
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { QInput, QSelect, Quasar } from 'quasar';
import type { ColoredLabel, ProjectFile } from '../../lib/types';
import { useFilesStore } from '../../stores/files';
import { usePromptsStore } from '../../stores/prompts';
import RightMenuComponent from './RightMenuComponent.vue';

const done: ColoredLabel = { label: 'Done', color: 'green' };
const draft: ColoredLabel = { label: 'Draft', color: '' };
const characters: ColoredLabel = { label: 'Characters', color: 'red' };

function page(extra: Partial<ProjectFile> = {}): ProjectFile {
  return {
    id: 'p1',
    title: 'Chapter',
    content: '<p>Text</p>',
    order: 0,
    icon: null,
    expanded: false,
    synopsis: '',
    note: '',
    state: null,
    labels: [],
    view: 'text',
    children: [],
    parentId: null,
    deletedAt: null,
    previousParentId: null,
    isStatic: false,
    ...extra,
  };
}

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  // the tabs measure themselves; jsdom has no resize observer
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.unstubAllGlobals();
});

async function showMetadataOf(file: ProjectFile | null) {
  const files = useFilesStore();
  const prompts = usePromptsStore();
  prompts.statuses = [draft, done];
  prompts.labels = [done];
  prompts.contextTypes = [characters];
  if (file) {
    files.files = [file];
    files.selectedFile = files.files[0];
  }
  wrapper = mount(RightMenuComponent, { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  await flushPromises();
  await wrapper.findAll('.q-tab')[1].trigger('click');
  await flushPromises();
  return files;
}

const field = (label: string) =>
  wrapper!.findAllComponents(QSelect).find((s) => s.props('label') === label) ??
  wrapper!.findAllComponents(QInput).find((s) => s.props('label') === label);

describe('the right panel', () => {
  it('has the AI functions and file metadata tabs', async () => {
    await showMetadataOf(null);
    expect(wrapper!.find('#rightPanel').exists()).toBe(true);
    expect(wrapper!.findAll('.q-tab .q-icon').map((icon) => icon.classes())).toEqual([
      expect.arrayContaining(['mdi-creation-outline']),
      expect.arrayContaining(['mdi-file-cog-outline']),
    ]);
    // nothing to show without a selected page
    expect(wrapper!.find('.file-metadata').exists()).toBe(false);
  });

  it.each([
    { label: 'State', value: done, read: (p: ProjectFile) => p.state, expected: done },
    { label: 'State', value: null, read: (p: ProjectFile) => p.state, expected: null },
    { label: 'Labels', value: [done], read: (p: ProjectFile) => p.labels, expected: [done] },
    { label: 'Note', value: 'Check dates', read: (p: ProjectFile) => p.note, expected: 'Check dates' },
    { label: 'Synopsis', value: 'They meet.', read: (p: ProjectFile) => p.synopsis, expected: 'They meet.' },
    { label: 'Include in Context', value: characters, read: (p: ProjectFile) => p.settings?.contextType, expected: characters },
  ])('$label set to $value is written into the page, which becomes dirty', async ({ label, value, read, expected }) => {
    const files = await showMetadataOf(page({ state: draft }));
    field(label)!.vm.$emit('update:modelValue', value);
    await flushPromises();
    const shown = files.selectedFile!;
    expect(read(shown)).toEqual(expected);
    expect(shown.dirty).toBe(true);
  });

  it('offers to add an image, and deletes a shown one', async () => {
    const files = await showMetadataOf(page({ imageUrl: 'http://127.0.0.1:5050/images/a.png' }));
    expect(wrapper!.find('.page-image').exists()).toBe(true);
    await wrapper!.find('.page-image').trigger('mouseenter');
    const remove = wrapper!.findAll('.q-btn').find((b) => b.text() === 'Delete image')!;
    await remove.trigger('click');
    expect(files.selectedFile!.imageUrl).toBeUndefined();
    expect(wrapper!.findAll('.q-btn').some((b) => b.text() === 'Add Image')).toBe(true);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Quasar } from 'quasar';
import type { ProjectFile } from '../../lib/types';
import { buildNodeTree } from '../../lib/pageTree';
import { useFilesStore } from '../../stores/files';
import FileGrid from './FileGrid.vue';
import FileDetailItem from './FileDetailItem.vue';
import FileSettings from './FileSettings.vue';

function page(id: string, title: string, parentId: string | null, extra: Partial<ProjectFile> = {}): ProjectFile {
  return {
    id, title, content: '<p>one two three</p>', order: 0, icon: null, expanded: false, synopsis: '', note: '',
    state: null, labels: [], view: 'text', children: [], parentId, deletedAt: null, previousParentId: null, isStatic: false,
    ...extra,
  };
}

let wrapper: VueWrapper | null = null;
beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
  vi.unstubAllGlobals();
});

function project() {
  const files = useFilesStore();
  const tree = buildNodeTree([
    page('book', 'Book', null),
    page('ch1', 'Chapter One', 'book'),
    page('sc1', 'Scene One', 'ch1'),
    page('beat', 'Beat', 'sc1'),
  ]);
  files.files = tree;
  files.initialiseParents(files.files, null);
  return { files, book: files.getFile('book')! };
}

const mountIn = (component: unknown, props: Record<string, unknown>) =>
  mount(component as never, { props: props as never, attachTo: document.body, global: { plugins: [Quasar] } });

const menuTexts = () => [...document.querySelectorAll('.q-menu .q-item')].map((item) => item.textContent?.trim());

describe('the board view', () => {
  it.each([
    ['a child card', {}, 1],
    ['its cards one level down', { viwSecondLevel: true }, 2],
    ['the nested cards two levels down', { viwSecondLevel: true, viewThirdLevel: true }, 3],
  ])('gives %s a menu button with the page menu', async (_name, levels, buttons) => {
    const { book } = project();
    wrapper = mountIn(FileGrid, { file: book, ...levels });
    const menuButtons = wrapper.findAll('.file-card-menu');
    expect(menuButtons).toHaveLength(buttons);
    await menuButtons.at(-1)!.trigger('click');
    await flushPromises();
    expect(menuTexts()).toContain('Add');
  });

  it('opens the page menu on a right click of the page label', async () => {
    const { files } = project();
    wrapper = mountIn(FileDetailItem, { file: files.getFile('ch1') });
    await wrapper.trigger('contextmenu');
    await flushPromises();
    expect(menuTexts()).toContain('Add');
  });
});

describe('child-level icons', () => {
  it('can be cleared again', async () => {
    const { files, book } = project();
    files.updateFileSettings(book, { childLevel1Icon: 'mdi-star' });
    wrapper = mountIn(FileSettings, { file: book });
    const picker = wrapper.findAllComponents({ name: 'IconPicker' })[0];
    picker.vm.$emit('update:modelValue', null);
    await flushPromises();
    expect(book.settings!.childLevel1Icon).toBeNull();
    await files.addFile('New', book);
    expect(book.children!.at(-1)!.icon).not.toBe('mdi-star');
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, QSelect, Quasar } from 'quasar';
import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import type { ProjectFile } from '../../lib/types';
import type { ContextItem } from '../../lib/prompt/records';
import { contextCurrentFile, contextSelectedText } from '../../lib/prompt/context';
import { useEditorStore } from '../../stores/editor';
import { useFilesStore } from '../../stores/files';
import { usePromptsStore } from '../../stores/prompts';
import PromptContextSelector from './PromptContextSelector.vue';
import { forgetPreviousTextLength } from './contextChoices';

function page(id: string, title: string, extra: Partial<ProjectFile> = {}): ProjectFile {
  return {
    id, title, content: '<p>Some words here.</p>', order: 0, icon: null, expanded: false, synopsis: '', note: '',
    state: null, labels: [], view: 'text', children: [], parentId: null, deletedAt: null, previousParentId: null,
    isStatic: false, ...extra,
  };
}

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let editor: Editor | null = null;

beforeEach(() => {
  // the scroll area measures itself; jsdom has no resize observer
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  pinia = createPinia();
  setActivePinia(pinia);
  forgetPreviousTextLength();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  editor?.destroy();
  editor = null;
  document.body.innerHTML = '';
  vi.unstubAllGlobals();
});

/** A live editor on the open page; `select` picks the first occurrence of that text. */
function openEditor(html: string, select?: string) {
  editor = new Editor({ element: document.createElement('div'), content: html, extensions: [StarterKit] });
  useEditorStore().setEditor(editor);
  if (select) {
    let from = -1;
    editor.state.doc.descendants((node, pos) => {
      const i = node.isText ? (node.text ?? '').indexOf(select) : -1;
      if (from < 0 && i >= 0) from = pos + i;
    });
    editor.commands.setTextSelection({ from, to: from + select.length });
  }
}

async function mountSelector(props: Record<string, unknown> = {}, pages: ProjectFile[] = [page('p1', 'Chapter')]) {
  const files = useFilesStore();
  files.files = pages;
  files.selectedFile = files.files[0];
  wrapper = mount(PromptContextSelector, {
    props,
    attachTo: document.body,
    global: { plugins: [[Quasar, { plugins: { Dialog } }], pinia] },
  });
  await flushPromises();
  return usePromptsStore();
}

const chosenIds = () => (usePromptsStore().promptContext as unknown as ContextItem[]).map((c) => c.id);
const boxChips = () =>
  [...document.querySelectorAll('.prompt-context-selector .chosen-context-item .q-chip__content')].map((c) => c.textContent?.trim());

async function openPopup() {
  if (document.querySelector('.prompt-context-popup')) return;
  await wrapper!.find('.prompt-context-selector').trigger('click');
  await flushPromises();
}

async function chooseLength(text: string) {
  await openPopup();
  await click(document.querySelector('.prompt-context-popup .previous-lengths')!);
  await click(button(text));
}

function offered(id: string): HTMLElement {
  const chip = document.querySelector<HTMLElement>(`.prompt-context-popup .context-offer[data-context-id="${id}"]`);
  if (!chip) throw new Error('no offered chip ' + id);
  return chip;
}

async function click(el: Element) {
  (el as HTMLElement).click();
  await flushPromises();
}

function button(text: string): HTMLElement {
  const found = [...document.querySelectorAll<HTMLElement>('.q-btn, .q-item')].find((b) => b.textContent?.trim() === text);
  if (!found) throw new Error('no button ' + text);
  return found;
}

describe('the context box', () => {
  it('says so when nothing is chosen, and lists chosen items as removable chips', async () => {
    const prompts = await mountSelector();
    expect(wrapper!.find('.no-context').text()).toContain('No additional context selected');
    prompts.promptContext = [{ ...contextCurrentFile }, { ...contextSelectedText }] as never;
    await flushPromises();
    expect(boxChips()).toEqual(['Current File', 'Selected Text']);
    await click(document.querySelectorAll('.chosen-context-item .q-chip__icon--remove')[0]);
    expect(chosenIds()).toEqual(['Selected Text']);
    expect(boxChips()).toEqual(['Selected Text']);
  });

  it('marks a chosen item that cannot deliver with a warning', async () => {
    openEditor('<p>Some words here.</p>');
    const prompts = await mountSelector();
    prompts.promptContext = [{ ...contextSelectedText }, { ...contextCurrentFile }] as never;
    await flushPromises();
    const warned = [...document.querySelectorAll('.chosen-context-item .q-chip__content')].filter((c) => c.querySelector('.context-warning'));
    expect(warned.map((c) => c.textContent?.trim())).toEqual(['Selected Text']);
  });
});

describe('choosing context in the popup', () => {
  it.each([
    { clicks: ['Current File'], expected: ['Current File'] },
    { clicks: ['Current File', 'Selected Text'], expected: ['Selected Text'] },
    { clicks: ['Selected Text', 'Current File'], expected: ['Current File'] },
    { clicks: ['Selected Text', 'Current & Children File Summary'], expected: ['Current & Children File Summary'] },
    { clicks: ['Current File', 'Current File'], expected: [] },
    { clicks: ['Variable Hero', 'Context Type Summary Places', 'Context Type Places'], expected: ['Variable Hero', 'Context Type Summary Places', 'Context Type Places'] },
  ])('with a selection, clicking $clicks leaves $expected', async ({ clicks, expected }) => {
    openEditor('<p>Some words here.</p>', 'words');
    const files = useFilesStore();
    files.variables = [{ title: 'Hero', value: 'Ann' }] as never;
    const prompts = usePromptsStore();
    prompts.contextTypes = [{ label: 'Places', color: 'teal' }];
    await mountSelector();
    await openPopup();
    for (const id of clicks) await click(offered(id));
    expect(chosenIds()).toEqual(expected);
  });

  it('offers no click on items the page cannot give or the prompt excludes', async () => {
    openEditor('<p>Some words here.</p>');
    await mountSelector({ prompt: { id: 'x', overrideContexts: true, excludedContextTypes: ['Current File'] } });
    await openPopup();
    for (const id of ['Selected Text', 'Current File', 'Current File Summary', 'Previous Text']) {
      expect(offered(id).classList.contains('context-offer--off')).toBe(true);
      await click(offered(id));
    }
    expect(chosenIds()).toEqual([]);
    expect(offered('Current & Children Files').classList.contains('context-offer--off')).toBe(false);
  });

  it('follows the writer\'s selection while it is open', async () => {
    openEditor('<p>Some words here.</p>');
    await mountSelector();
    await openPopup();
    expect(offered('Selected Text').classList.contains('context-offer--off')).toBe(true);
    editor!.commands.setTextSelection({ from: 1, to: 5 });
    await flushPromises();
    expect(offered('Selected Text').classList.contains('context-offer--off')).toBe(false);
    await click(offered('Selected Text'));
    expect(chosenIds()).toEqual(['Selected Text']);
  });

  it('keeps the Previous Text length chosen last for a plain click', async () => {
    openEditor('<p>Before the words here.</p>', 'words');
    await mountSelector();
    await openPopup();
    await chooseLength('Previous 1000 Characters');
    const item = () => (usePromptsStore().promptContext as unknown as ContextItem[]).find((c) => c.id === 'Previous Text');
    expect(item()).toMatchObject({ parameters: 1000, label: 'Previous 1000 characters' });
    // choosing a length again while it is chosen removes it
    await chooseLength('Previous 500 Characters');
    expect(item()).toBeUndefined();
    await openPopup();
    await click(offered('Previous Text'));
    expect(item()).toMatchObject({ parameters: 1000, label: 'Previous 1000 characters' });
  });

  it('adds single pages keyed by their id, so pages of one title stay apart', async () => {
    const pages = [page('p1', 'Chapter'), page('p2', 'Scene'), page('p3', 'Scene')];
    await mountSelector({}, pages);
    await openPopup();
    const select = wrapper!.findComponent(QSelect);
    for (const [pageId, way] of [['p2', 'All text of Scene'], ['p3', 'Summary of Scene']]) {
      select.vm.$emit('update:modelValue', pages.find((p) => p.id === pageId));
      await flushPromises();
      expect(document.querySelector('.include-page-dialog')?.textContent).toContain('Include Scene as:');
      await click(button(way));
    }
    expect(usePromptsStore().promptContext).toMatchObject([
      { id: 'File p2', contextType: 'File', parameters: 'p2', label: 'File Scene', color: 'blue', order: 900 },
      { id: 'File Summary p3', contextType: 'File Summary', parameters: 'p3', label: 'File Summary Scene', order: 900 },
    ]);
    expect(boxChips()).toEqual(['File Scene', 'File Summary Scene']);
    // a page already in the context asks nothing
    document.querySelector('.include-page-dialog')?.remove();
    select.vm.$emit('update:modelValue', pages[1]);
    await flushPromises();
    expect(document.querySelector('.include-page-dialog')).toBeNull();
  });

  it('filters the pages by their title as the writer types, whatever the case', async () => {
    await mountSelector({}, [page('p1', 'Chapter One'), page('p2', 'Epilogue'), page('p3', 'chapter two')]);
    await openPopup();
    const select = wrapper!.findComponent(QSelect);
    select.vm.$emit('filter', 'CHAP', (fn: () => void) => fn());
    await flushPromises();
    expect((select.props('options') as ProjectFile[]).map((p) => p.id)).toEqual(['p1', 'p3']);
  });
});

describe('saved contexts', () => {
  async function saveAs(name: string | null) {
    await click(button('Save Context'));
    const dialog = document.querySelector('.q-dialog')!;
    expect(dialog.textContent).toContain('Enter a name for the context');
    const input = dialog.querySelector<HTMLInputElement>('input')!;
    expect(input.value).toBe('My context');
    if (name !== null) {
      input.value = name;
      input.dispatchEvent(new Event('input'));
    }
    await flushPromises();
    await click([...dialog.querySelectorAll('.q-btn')].find((b) => b.textContent?.trim() === 'OK')!);
  }

  it('saves a copy of the context under a name, and loads it again', async () => {
    openEditor('<p>Some words here.</p>', 'words');
    const prompts = await mountSelector();
    prompts.promptContext = [{ ...contextSelectedText }] as never;
    await openPopup();
    await saveAs(null);
    expect(prompts.savedPromptContexts).toEqual([{ name: 'My context', value: [expect.objectContaining({ id: 'Selected Text' })] }]);
    // later changes of the context leave the saved copy alone
    prompts.promptContext = [{ ...contextCurrentFile }] as never;
    await flushPromises();
    expect(prompts.savedPromptContexts[0].value.map((c) => c.id)).toEqual(['Selected Text']);
    await click(document.querySelector('.saved-context')!);
    expect(chosenIds()).toEqual(['Selected Text']);
  });

  it('deletes the one entry whose button was pressed, even when names repeat', async () => {
    const prompts = await mountSelector();
    prompts.savedPromptContexts = [
      { name: 'Draft', value: [{ ...contextCurrentFile }] },
      { name: 'Draft', value: [{ ...contextSelectedText }] },
      { name: 'A context with a rather long name', value: [] },
    ] as never;
    await openPopup();
    expect([...document.querySelectorAll('.saved-context')].map((e) => e.textContent?.trim())).toEqual([
      'Draft',
      'Draft',
      'A context with a rather l...',
    ]);
    await click(document.querySelectorAll('.saved-context .delete-saved-context')[1]);
    expect(prompts.savedPromptContexts.map((s) => s.value.map((c) => c.id))).toEqual([['Current File'], []]);
    expect(chosenIds()).toEqual([]);
  });
});

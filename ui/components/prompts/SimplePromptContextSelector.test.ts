// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import type { ProjectFile } from '../../lib/types';
import { useEditorStore } from '../../stores/editor';
import { useFilesStore } from '../../stores/files';
import { usePromptsStore } from '../../stores/prompts';
import SimplePromptContextSelector from './SimplePromptContextSelector.vue';
import { forgetPreviousTextLength, type SimpleContextId } from './contextChoices';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let editor: Editor | null = null;

/** An open page with text, in a live editor whose second word is selected. */
function openPageWithSelection() {
  const files = useFilesStore();
  const page = { id: 'p1', title: 'Chapter', content: '<p>Some words here.</p>', children: [] } as unknown as ProjectFile;
  files.files = [page];
  files.selectedFile = files.files[0];
  editor = new Editor({ element: document.createElement('div'), content: page.content, extensions: [StarterKit] });
  useEditorStore().setEditor(editor);
  editor.commands.setTextSelection({ from: 6, to: 11 });
}

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  forgetPreviousTextLength();
  useFilesStore().variables = [{ title: 'Hero', value: '' }] as never;
  usePromptsStore().contextTypes = [{ label: 'Places', color: 'teal' }];
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  editor?.destroy();
  editor = null;
  document.body.innerHTML = '';
});

/** Mounted as a parent binds it: every emitted list becomes the new value. */
async function mountSelector(modelValue: SimpleContextId[], extra: Record<string, unknown> = {}) {
  wrapper = mount(SimplePromptContextSelector, {
    props: { modelValue, 'onUpdate:modelValue': (v: SimpleContextId[]) => wrapper!.setProps({ modelValue: v }), ...extra },
    attachTo: document.body,
    global: { plugins: [Quasar, pinia] },
  });
  await flushPromises();
  return wrapper;
}

const chips = () =>
  [...document.querySelectorAll('.simple-context-selector .chosen-context-item')].map((c) => ({
    label: c.querySelector('.q-chip__content')?.textContent?.replace('mdi-alert', '').trim(),
    color: [...c.classList].find((k) => k.startsWith('bg-')),
    warned: !!c.querySelector('.context-warning'),
    badge: [...(c.querySelector('.context-warning')?.classList ?? [])].find((k) => k.startsWith('bg-')) ?? null,
  }));

async function click(el: Element | null) {
  if (!el) throw new Error('nothing to click');
  (el as HTMLElement).click();
  await flushPromises();
}

async function openPopup() {
  if (document.querySelector('.simple-context-popup')) return;
  await wrapper!.find('.simple-context-selector').trigger('click');
  await flushPromises();
}

const offered = (id: string) => document.querySelector(`.simple-context-popup .context-offer[data-context-id="${id}"]`);

async function chooseLength(n: number) {
  await openPopup();
  await click(document.querySelector('.simple-context-popup .previous-lengths'));
  await click([...document.querySelectorAll('.q-item')].find((i) => i.textContent?.trim() === `Previous ${n} Characters`)!);
}

const value = () => (wrapper!.vm.$props as { modelValue: SimpleContextId[] }).modelValue;

describe('the simple context selector', () => {
  it('shows its title and says so when nothing is chosen', async () => {
    await mountSelector([], { title: 'Brainstorm Context', icon: 'mdi-lightbulb' });
    expect(wrapper!.text()).toContain('Brainstorm Context');
    expect(wrapper!.find('.no-context').text()).toContain('No context selected');
  });

  it('shows saved ids as chips, ids that name nothing known by their own text', async () => {
    await mountSelector([
      'Variable Hero',
      { value: 'Context Type Summary Places' },
      'Context Type Gone',
      'Previous Text 500',
      'Current File Summary',
      'Something Else',
    ]);
    expect(chips()).toEqual([
      { label: 'Variable: Hero', color: 'bg-brown-3', warned: false, badge: null },
      { label: 'Places (summaries)', color: 'bg-teal-3', warned: true, badge: 'bg-orange-3' },
      { label: 'Gone (full text)', color: 'bg-purple-3', warned: true, badge: 'bg-orange-3' },
      { label: 'Previous 500 characters', color: 'bg-cyan-3', warned: true, badge: 'bg-red-3' },
      { label: 'Current File (summary)', color: 'bg-lime-3', warned: true, badge: 'bg-red-3' },
      { label: 'Something Else', color: 'bg-grey-3', warned: false, badge: null },
    ]);
  });

  it.each([
    { start: [], clicks: ['Current File', 'Selected Text'], expected: ['Current File', 'Selected Text'] },
    { start: ['Current File', 'Selected Text'], clicks: ['Current File'], expected: ['Selected Text'] },
    { start: [], clicks: ['Variable Hero', 'Context Type Places', 'Context Type Summary Places'], expected: ['Variable Hero', 'Context Type Places', 'Context Type Summary Places'] },
    { start: [], clicks: ['Previous Text'], expected: [] },
  ])('from $start, clicking $clicks gives $expected', async ({ start, clicks, expected }) => {
    openPageWithSelection();
    const initial = [...start];
    await mountSelector(initial);
    await openPopup();
    for (const id of clicks) await click(offered(id));
    expect(value()).toEqual(expected);
    // the bound list itself is never changed
    expect(initial).toEqual(start);
  });

  it('greys out what the page cannot give now, with the icon "block", and takes no click on it', async () => {
    await mountSelector([]);
    await openPopup();
    const look = (id: string) => {
      const chip = offered(id)!;
      return { color: [...chip.classList].find((k) => k.startsWith('bg-')), icon: chip.querySelector('.q-chip__icon')?.textContent?.trim() };
    };
    for (const id of ['Current File', 'Selected Text', 'Previous Text', 'Current File Summary']) {
      expect(look(id)).toEqual({ color: 'bg-grey-3', icon: 'block' });
      await click(offered(id));
    }
    expect(value()).toEqual([]);
    expect(document.querySelector('.simple-context-popup .previous-lengths')?.hasAttribute('disabled')).toBe(true);
    // what does not depend on the open page stays on offer
    expect(look('Current & Children File Summary').icon).toBe('add');
    await click(offered('Current & Children File Summary'));
    expect(value()).toEqual(['Current & Children File Summary']);
  });

  it('adds one Previous Text length and removes it on a second choice', async () => {
    openPageWithSelection();
    await mountSelector(['Selected Text']);
    await chooseLength(1000);
    expect(value()).toEqual(['Selected Text', 'Previous Text 1000']);
    await chooseLength(500);
    expect(value()).toEqual(['Selected Text']);
  });

  it('removes a chip from the list', async () => {
    await mountSelector(['Current File', 'Previous Text 2000']);
    await click(document.querySelectorAll('.chosen-context-item .q-chip__icon--remove')[1]);
    expect(value()).toEqual(['Current File']);
  });
});

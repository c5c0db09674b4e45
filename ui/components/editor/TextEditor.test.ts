// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { DOMParser, DOMSerializer } from '@tiptap/pm/model';
import { useEditorStore } from '../../stores/editor';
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

async function mountEditor(modelValue = '<p>The keeper climbed the stairs.</p>') {
  wrapper = mount(TextEditor, {
    attachTo: document.body,
    props: { modelValue, pageId: 'p1' },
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

describe('typing in a long page', () => {
  it('writes the whole page back and counts it, rendering only the paragraph typed in', async () => {
    const paragraphs = Array.from({ length: 120 }, (_, i) => `<p>Paragraph ${i} of the harbour chapter.</p>`);
    const mounted = await mountEditor(paragraphs.join(''));
    const editor = useEditorStore().editor!;
    // the loaded page is prepared a few blocks per task after the frame that shows it; the keys come after that
    await new Promise((resolve) => requestAnimationFrame(resolve));
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
    const serializer = DOMSerializer.fromSchema(editor.schema);
    const render = serializer.nodes.paragraph;
    let rendered = 0;
    serializer.nodes.paragraph = (node) => {
      rendered++;
      return render(node);
    };
    try {
      // one key in the middle of the page
      let at = 1 + 'Paragraph 60'.length;
      for (let i = 0; i < 60; i++) at += editor.state.doc.child(i).nodeSize;
      editor.view.dispatch(editor.state.tr.insertText('x', at));
      await mounted.setProps({ modelValue: mounted.emitted<[string]>('update:modelValue')!.at(-1)![0] });
      editor.view.dispatch(editor.state.tr.insertText('y', at + 1));
      await flushPromises();
    } finally {
      serializer.nodes.paragraph = render;
    }
    const written = mounted.emitted<[string, string]>('update:modelValue')!;
    expect(written).toHaveLength(2);
    expect(written[1]).toEqual([editor.getHTML(), 'p1']);
    expect(written[1][0]).toContain('<p>Paragraph 60xy of the harbour chapter.</p>');
    const counts = mounted.emitted<[{ html: string; characters: number }]>('counts')!.at(-1)![0];
    expect(counts).toEqual({ html: editor.getHTML(), characters: editor.storage.characterCount.characters() });
    // the two keys rendered the paragraph they changed (the checks above render the page again)
    expect(rendered).toBeLessThanOrEqual(2);
  });
});

describe('switching back to a page shown before', () => {
  const chapter = (n: number) => Array.from({ length: 30 }, (_, i) => `<p>Chapter ${n}, paragraph ${i}.</p>`).join('');
  it.each([
    ['unchanged', (html: string) => html, 0],
    ['changed while another page was shown', (html: string) => html.replace('paragraph 3.', 'paragraph three.'), 1],
  ])('shows the stored page, parsing it again only when its HTML is not the one shown before (%s)', async (_, stored, parses) => {
    const first = chapter(1);
    const mounted = await mountEditor(first);
    const editor = useEditorStore().editor!;
    const parser = DOMParser.fromSchema(editor.schema);
    const parse = parser.parse.bind(parser);
    let parsed = 0;
    parser.parse = (...args) => {
      parsed++;
      return parse(...args);
    };
    try {
      await mounted.setProps({ modelValue: chapter(2), pageId: 'p2' });
      expect(editor.getHTML()).toBe(chapter(2));
      parsed = 0;
      await mounted.setProps({ modelValue: stored(first), pageId: 'p1' });
    } finally {
      parser.parse = parse;
    }
    expect(parsed).toBe(parses);
    expect(editor.getHTML()).toBe(stored(first));
    // a fresh history: nothing of the other page to undo, and no update written back
    expect(editor.can().undo()).toBe(false);
    expect(mounted.emitted('update:modelValue')).toBeUndefined();
  });
});

describe('a page of many screens where every block is laid out', () => {
  // jsdom knows no `content-visibility`: as in the shell, every block is laid out
  const chapter = (n: number, count: number) => Array.from({ length: count }, (_, i) => `<p>Chapter ${n}, paragraph ${i}: the harbour light turned over grey water.</p>`).join('');
  const collapsed = () => document.querySelector('.tiptap')!.hasAttribute('data-spaces-collapsed');
  it.each([
    ['when the editor opens with it', async () => mountEditor(chapter(1, 800))],
    ['when switched to', async () => {
      const mounted = await mountEditor(chapter(1, 3));
      await mounted.setProps({ modelValue: chapter(2, 800), pageId: 'p2' });
      return mounted;
    }],
  ])('shows the whole page and gives every block the editor\'s own spacing once it is shown (%s)', async (_, open) => {
    await open();
    const editor = useEditorStore().editor!;
    expect(editor.state.doc.childCount).toBe(800);
    expect(document.querySelector('.tiptap')!.children).toHaveLength(800);
    await vi.waitFor(() => expect(collapsed()).toBe(false), { timeout: 5000 });
    expect([...document.querySelector('.tiptap')!.children].every((b) => b.hasAttribute('data-spaces-kept'))).toBe(true);
  });

  // the engine's support and the shell's class decide it: a browser whose blocks skip layout puts
  // the page in as it is, and the shell, which turns the rule off, lays the lines out of view cheaply
  it.each([
    ['a browser whose blocks skip layout', true, false, false],
    ['the shell, on an engine that could skip it', true, true, true],
    ['an engine without content-visibility', false, false, true],
  ])('opens a long page with its lines out of view collapsed only where every block is laid out (%s)', async (_, supported, shell, collapses) => {
    vi.stubGlobal('CSS', { supports: (property: string, value: string) => supported && property === 'content-visibility' && value === 'auto' });
    document.documentElement.classList.toggle('desktop-shell', shell);
    try {
      await mountEditor(chapter(1, 800));
      expect(document.querySelector('.tiptap')!.children).toHaveLength(800);
      expect(collapsed()).toBe(collapses);
    } finally {
      vi.unstubAllGlobals();
      document.documentElement.classList.remove('desktop-shell');
    }
  });

  it('draws a short page switched to before the long one is through with its own spacing at once', async () => {
    const mounted = await mountEditor(chapter(1, 800));
    expect(collapsed()).toBe(true);
    await mounted.setProps({ modelValue: chapter(2, 3), pageId: 'p2' });
    expect(useEditorStore().editor!.getHTML()).toBe(chapter(2, 3));
    expect(collapsed()).toBe(false);
  });
});

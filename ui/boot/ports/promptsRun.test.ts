// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../../components/editor/editorExtensions';
import { useEditorStore } from '../../stores/editor';
import { editorTexts } from './promptsRun';
import { constructPromptInput } from '../../lib/prompt/construct';
import { plainTextTools } from '../../lib/prompt/textTools';
import { modelSketch, promptSketch } from '../../test-support/records';

let editor: Editor | null = null;

beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function mount(html: string, select: string): Editor {
  const store = useEditorStore();
  editor = new Editor({ element: document.createElement('div'), content: html, extensions: createEditorExtensions(() => '') });
  store.setEditor(editor);
  let from = -1;
  editor.state.doc.descendants((node, pos) => {
    if (from < 0 && node.isText && node.text?.includes(select)) from = pos + node.text.indexOf(select);
  });
  editor.commands.setTextSelection({ from, to: from + select.length });
  return editor;
}

describe('the live editor as prompt input', () => {
  it('reads the selection, the texts around it and the document', () => {
    const texts = editorTexts(mount('<p>First para.</p><p>The middle part here.</p><p>Last para.</p>', 'middle'))!;
    expect(texts.hasSelection()).toBe(true);
    expect(texts.selectedText()).toBe('middle');
    expect(texts.markdownBefore().trim()).toBe('First para.\n\nThe');
    expect(texts.markdownAfter().trim()).toBe('part here.\n\nLast para.');
    expect(texts.documentMarkdown().trim()).toBe('First para.\n\nThe middle part here.\n\nLast para.');
    expect(texts.nodeParent()).toBe('The middle part here.');
    expect(texts.textAround(4, 5)).toBe('The middle part');
    expect(texts.textAround(100, 100)).toBe('First para.\n\nThe middle part here.\n\nLast para.');
  });

  it('fills the page placeholders of a template', () => {
    const texts = editorTexts(mount('<p>Alpha beta.</p><p>Gamma delta.</p>', 'Gamma'));
    const c = constructPromptInput(
      { prompt: promptSketch({ id: 'p', userPrompt: '[$selection][$textAfter][$textAround(0)(6)]' }), text: '' },
      {
        model: modelSketch({ id: 'm' }),
        project: { selectedFile: null, variables: [], contextTypes: [], getFile: () => null, getContextText: () => '', getContextSummary: () => '', fileName: () => '' },
        editor: texts,
        tools: plainTextTools,
      },
    );
    expect(c.userPrompt).toBe('[Gamma][ delta.][Gamma delta]');
  });

  it('is absent without an editor', () => {
    expect(editorTexts(null)).toBeNull();
  });
});

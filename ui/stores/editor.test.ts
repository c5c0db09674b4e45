// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../components/editor/editorExtensions';
import {
  blocksToChatMessages,
  currentEditor,
  getDocumentText,
  getRangeMarkdown,
  getSelectedHtml,
  getSelectedMarkdown,
  getSelectedText,
  getSelectedTextWithContext,
  isSelectionEmpty,
  splitIntoRootBlocks,
  useEditorStore,
} from './editor';

let editor: Editor | null = null;

function mount(html: string): Editor {
  const store = useEditorStore();
  editor = new Editor({
    element: document.createElement('div'),
    content: html,
    extensions: createEditorExtensions(() => store.autoCompleteText ?? ''),
  });
  store.setEditor(editor);
  return editor;
}

/** Selects the text from the first occurrence of `start` to the end of the first `end` after it. */
function selectText(ed: Editor, start: string, end: string) {
  let from = -1;
  let to = -1;
  ed.state.doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    const i = node.text.indexOf(start);
    if (from < 0 && i >= 0) from = pos + i;
    const j = node.text.indexOf(end);
    if (from >= 0 && j >= 0 && pos + j + end.length > from) to = pos + j + end.length;
  });
  ed.commands.setTextSelection({ from, to });
}

beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  editor?.destroy();
  editor = null;
});

describe('reading the live editor', () => {
  it.each([
    ['a heading and a bold word', '<h2>Title</h2><p>One <strong>bold</strong> word</p>', '## Title\nOne **bold** word'],
    ['a bullet list', '<ul><li><p>first</p></li><li><p>second</p></li></ul>', '\n- first\n- second'],
    ['a level-1 heading split by marks', '<h1>A <em>b</em> c</h1>', '# A b c'],
    ['an h4, which loads as a paragraph', '<h4>deep</h4><p>x</p>', 'deep\nx'],
  ])('reads %s as marked text', (_name, html, expected) => {
    mount(html);
    expect(getDocumentText()).toBe(expected);
  });

  it('gives null, never "", for an empty selection, and the Markdown of nothing', () => {
    const ed = mount('<p>Some text</p>');
    ed.commands.setTextSelection(3);
    expect(isSelectionEmpty()).toBe(true);
    expect(getSelectedText()).toBeNull();
    expect(getSelectedHtml()).toBeNull();
    expect(getSelectedTextWithContext(10, 10, '...')).toBeNull();
    expect(getSelectedMarkdown()).toBe('');
  });

  it('clamps a widened selection to the document and wraps it', () => {
    const ed = mount('<p>Short text here</p>');
    selectText(ed, 'text', 'text');
    expect(getSelectedText()).toBe('text');
    expect(getSelectedTextWithContext(300, 300, '...')).toBe('...Short text here...');
  });

  it('answers without an editor instead of failing', () => {
    const store = useEditorStore();
    expect(currentEditor()).toBeNull();
    expect(getDocumentText()).toBeNull();
    expect(isSelectionEmpty()).toBe(true);
    expect(store.addAgentDecoration(1, 2)).toBe(false);
    expect(() => store.confirmAutocompleteText()).not.toThrow();
  });

  it('keeps a leading and trailing space of a range in its Markdown', () => {
    const ed = mount('<p>one two three</p>');
    // " two " with both spaces
    const from = 1 + 'one'.length;
    const to = from + ' two '.length;
    expect(getRangeMarkdown(ed.state, { from, to })).toBe(' two ');
  });
});

describe('selections as chat messages', () => {
  it('makes paragraphs assistant turns and blockquotes user turns', () => {
    const ed = mount('<p>First.</p><p>Second.</p><blockquote><p>Question?</p></blockquote><p>Answer.</p>');
    const runs = splitIntoRootBlocks(ed.state.doc, { from: 0, to: ed.state.doc.content.size }, '\n\n', '\n');
    expect(blocksToChatMessages(runs)).toEqual([
      { type: 'assistant', text: 'First.\n\nSecond.' },
      { type: 'user', text: 'Question?' },
      { type: 'assistant', text: 'Answer.' },
    ]);
  });

  it('gives no messages for headings and lists', () => {
    const ed = mount('<h1>Head</h1><ul><li><p>item</p></li></ul>');
    const runs = splitIntoRootBlocks(ed.state.doc, { from: 0, to: ed.state.doc.content.size }, '\n\n', '\n');
    expect(runs.map((r) => r.rootNodeType)).toEqual(['heading', 'bulletList']);
    expect(blocksToChatMessages(runs)).toEqual([]);
  });
});

describe('the editor schema', () => {
  it.each([
    ['drops data: images', '<p>a</p><img src="data:image/png;base64,AAAA">', (html: string) => !html.includes('data:')],
    ['keeps web images', '<img src="https://example.com/a.png">', (html: string) => html.includes('https://example.com/a.png')],
    ['loads p.user-message as an ordinary paragraph', '<p class="user-message">hi</p>', (html: string) => html === '<p>hi</p>'],
    ['keeps the blockquote class', '<blockquote><p>q</p></blockquote>', (html: string) => html.includes('<blockquote class="user-message">')],
    ['drops javascript: links', '<p><a href="javascript:alert(1)">x</a></p>', (html: string) => !html.includes('javascript:')],
    ['keeps https links', '<p><a href="https://example.com">x</a></p>', (html: string) => html.includes('href="https://example.com"')],
    ['drops inline event handlers', '<p onclick="alert(1)">x</p>', (html: string) => !html.includes('onclick')],
  ])('%s', (_name, html, check) => {
    expect(check(mount(html).getHTML())).toBe(true);
  });
});

describe('agent decorations', () => {
  const decorations = (ed: Editor) =>
    Array.from(ed.view.dom.querySelectorAll('[data-agent-status]')).map((el) => [
      el.getAttribute('data-agent-status'),
      el.className,
    ]);

  it('replaces a pending mark by the new status and adds no undo step', () => {
    const ed = mount('<p>Paragraph one</p>');
    const store = useEditorStore();
    expect(store.addAgentDecoration(1, 10)).toBe(true);
    expect(store.updateAgentDecoration(1, 10, 'processing')).toBe(true);
    expect(decorations(ed)).toEqual([['processing', 'agent-processing']]);
    expect(ed.can().undo()).toBe(false);
  });

  it('draws an unknown status with the pending class and keeps the status as written', () => {
    const ed = mount('<p>Paragraph one</p>');
    useEditorStore().addAgentDecoration(1, 5, 'completed');
    expect(decorations(ed)).toEqual([['completed', 'agent-pending']]);
  });

  it('follows edits and can be removed', () => {
    const ed = mount('<p>Paragraph one</p>');
    const store = useEditorStore();
    store.addAgentDecoration(1, 10, 'streaming');
    ed.commands.insertContentAt(1, 'New ');
    expect(decorations(ed)).toHaveLength(1);
    store.removeAgentDecoration(5, 6);
    expect(decorations(ed)).toEqual([]);
  });
});

describe('ghost text', () => {
  const ghost = (ed: Editor) => ed.view.dom.querySelector('.is-autocomplete-widget')?.textContent ?? null;

  it('shows as a widget, is never saved, and Tab-accept inserts it at the cursor', () => {
    const ed = mount('<p>Once upon</p>');
    ed.commands.setTextSelection(ed.state.doc.content.size - 1);
    const store = useEditorStore();
    store.setAutoCompleteText(' a time', { position: ed.state.selection.head, text: 'Once upon' });
    expect(ghost(ed)).toBe(' a time');
    expect(ed.getHTML()).toBe('<p>Once upon</p>');
    store.confirmAutocompleteText();
    expect(ed.getHTML()).toBe('<p>Once upon a time</p>');
    expect(ed.state.selection.head).toBe(ed.state.doc.content.size - 1);
    expect(store.autoCompleteText).toBeNull();
  });

  it.each(['X', '  X ', '   ', ''])('treats %j as no suggestion', (suggestion) => {
    const ed = mount('<p>text</p>');
    ed.commands.setTextSelection(5);
    const store = useEditorStore();
    store.setAutoCompleteText(suggestion);
    store.confirmAutocompleteText();
    expect(ed.getHTML()).toBe('<p>text</p>');
  });
});

describe('ghost text arriving while typed text is not yet read', () => {
  // The browser has put a typed letter into the page, and the editor reads it a moment later;
  // a suggestion that lands in between must not move the cursor in front of that letter.
  it('keeps the typed letter before the cursor', async () => {
    const element = document.createElement('div');
    document.body.append(element);
    const store = useEditorStore();
    editor = new Editor({
      element,
      content: '<p>First.</p><p></p>',
      extensions: createEditorExtensions(() => store.autoCompleteText ?? ''),
    });
    store.setEditor(editor);
    const ed = editor;
    const start = ed.state.doc.content.size - 1;
    ed.commands.focus(start);

    const paragraph = ed.view.dom.querySelectorAll('p')[1];
    paragraph.replaceChildren(document.createTextNode('S'));
    document.getSelection()!.collapse(paragraph.firstChild, 1);
    store.setAutoCompleteText(' ghost', { position: start, text: 'First.' });
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 30));

    ed.commands.insertContent('e');
    expect(ed.getHTML()).toBe('<p>First.</p><p>Se</p>');
    element.remove();
  });
});

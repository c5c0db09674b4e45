// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { createEditorExtensions } from './editorExtensions';
import { inlineIfOneParagraph, insertAiText, spacedLike, type AiContent } from './aiTextInsert';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

/** An editor over the HTML with the text between "[" and "]" selected, or the cursor at "|". */
function editorWith(marked: string): Editor {
  const html = marked.replace(/[[\]|]/g, '');
  editor = new Editor({ element: document.createElement('div'), content: html, extensions: createEditorExtensions(() => '') });
  const plain = marked.replace(/<[^>]+>/g, '');
  const offset = (mark: string) => {
    const at = plain.indexOf(mark);
    return at < 0 ? -1 : plain.slice(0, at).replace(/[[\]|]/g, '').length;
  };
  // one paragraph: document positions are text offsets plus one
  const from = offset('[') >= 0 ? offset('[') + 1 : offset('|') + 1;
  const to = offset(']') >= 0 ? offset(']') + 1 : from;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
  return editor;
}

describe('AI text at the selection', () => {
  it.each<[string, string, AiContent, string]>([
    ['replaces a selected word', '<p>The [fast] car.</p>', { text: 'swift' }, '<p>The swift car.</p>'],
    ['keeps a leading space of the selection', '<p>The[ fast] car.</p>', { text: 'swift' }, '<p>The swift car.</p>'],
    ['keeps a trailing space of the selection', '<p>The [fast ]car.</p>', { text: 'swift' }, '<p>The swift car.</p>'],
    ['puts a space in front at a cursor', '<p>The car|</p>', { text: 'stopped.' }, '<p>The car stopped.</p>'],
    ['keeps markup of a suggestion as text', '<p>A [word].</p>', { text: '<b>bold</b>' }, '<p>A &lt;b&gt;bold&lt;/b&gt;.</p>'],
    ['joins a one-paragraph answer to the sentence', '<p>The [fast] car.</p>', { html: '<p><strong>swift</strong></p>\n' }, '<p>The <strong>swift</strong> car.</p>'],
    ['puts a longer answer in as paragraphs', '<p>[All of it]</p>', { html: '<p>One.</p><p>Two.</p>' }, '<p>One.</p><p>Two.</p>'],
  ])('%s', (_case, marked, content, expected) => {
    const e = editorWith(marked);
    expect(insertAiText(e, content)).toBe(true);
    expect(e.getHTML()).toBe(expected);
  });

  it('does nothing without a live editor', () => {
    expect(insertAiText(null, { text: 'x' })).toBe(false);
  });
});

describe('the spacing and unwrapping rules', () => {
  it.each([
    [null, 'word', ' word'],
    [' fast', 'swift', ' swift'],
    ['fast ', 'swift', 'swift '],
    [' fast ', ' swift ', ' swift '],
    ['fast', 'swift', 'swift'],
  ])('selection %o and text %o give %o', (selected, value, expected) => {
    expect(spacedLike(selected, value)).toBe(expected);
  });

  it.each([
    ['<p>one</p>\n', 'one'],
    ['<p>one</p><p>two</p>', '<p>one</p><p>two</p>'],
    ['<ul><li>one</li></ul>', '<ul><li>one</li></ul>'],
  ])('%o is inserted as %o', (html, expected) => {
    expect(inlineIfOneParagraph(html)).toBe(expected);
  });
});

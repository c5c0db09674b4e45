// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import { CARET_BLOCK_CLASS, CaretBlock } from './caretBlock';

let editor: Editor | null = null;

afterEach(() => {
  editor?.destroy();
  editor = null;
  document.body.replaceChildren();
});

function openPage(blocks: string[]): Editor {
  const root = document.createElement('div');
  document.body.appendChild(root);
  editor = new Editor({ element: root, extensions: [Document, Paragraph, Text, CaretBlock], content: blocks.map((b) => `<p>${b}</p>`).join('') });
  return editor;
}

/** The texts of the blocks that carry the caret's class, as the page shows them. */
const marked = (e: Editor) => [...e.view.dom.querySelectorAll(`:scope > .${CARET_BLOCK_CLASS}`)].map((b) => b.textContent);

/** The position inside a block's text, `offset` characters in. */
function inBlock(e: Editor, index: number, offset = 0): number {
  let pos = 1;
  for (let i = 0; i < index; i++) pos += e.state.doc.child(i).nodeSize;
  return pos + offset;
}

describe("the caret's block", () => {
  it.each([
    { where: 'the first block', index: 0, offset: 0, expected: 'North' },
    { where: 'inside a middle block', index: 2, offset: 2, expected: 'South' },
    { where: 'the end of the last block', index: 3, offset: 4, expected: 'West' },
  ])('is the one block marked with the caret in $where', ({ index, offset, expected }) => {
    const e = openPage(['North', 'East', 'South', 'West']);
    e.commands.setTextSelection(inBlock(e, index, offset));
    expect(marked(e)).toEqual([expected]);
  });

  it('is the block Return makes, and the block left behind loses the mark', () => {
    const e = openPage(['North', 'East']);
    e.commands.setTextSelection(inBlock(e, 1, 4));
    e.commands.splitBlock();
    e.commands.insertContent('South');
    expect(marked(e)).toEqual(['South']);
    expect(e.view.dom.children[1].classList.contains(CARET_BLOCK_CLASS)).toBe(false);
  });

  it('is the last block when the whole page is selected, and the mark stays out of the saved page', () => {
    const e = openPage(['North', 'East', 'South']);
    e.commands.selectAll();
    expect(marked(e)).toEqual(['South']);
    expect(e.getHTML()).not.toContain(CARET_BLOCK_CLASS);
  });
});

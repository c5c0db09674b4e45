// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import { FarBlocks, NEAR_BLOCKS } from './farBlocks';

const BLOCKS = 120;
let editor: Editor | null = null;

afterEach(() => {
  editor?.destroy();
  editor = null;
  document.body.replaceChildren();
  document.documentElement.classList.remove('desktop-shell');
});

function openPage(): Editor {
  document.documentElement.classList.add('desktop-shell');
  const root = document.createElement('div');
  root.className = 'text-editor-root';
  document.body.appendChild(root);
  const content = Array.from({ length: BLOCKS }, (_, i) => `<p>block ${i}</p>`).join('');
  editor = new Editor({ element: root, extensions: [Document, Paragraph, Text, FarBlocks], content });
  return editor;
}

/** The indexes of the blocks that the editor's own rule lets skip layout and paint. */
function skipped(): number[] {
  const rules = [...document.querySelectorAll('style')].flatMap((s) => [...(s.sheet?.cssRules ?? [])]) as CSSStyleRule[];
  const rule = rules.find((r) => r.style.getPropertyValue('content-visibility') === 'auto');
  if (!rule) return [];
  const blocks = [...document.querySelectorAll('.tiptap > p')];
  return blocks.flatMap((block, i) => (block.matches(rule.selectorText) ? [i] : []));
}

const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);

describe('blocks far from the caret', () => {
  it.each([
    { caret: 0, far: range(NEAR_BLOCKS + 1, BLOCKS) },
    { caret: 60, far: [...range(0, 60 - NEAR_BLOCKS), ...range(60 + NEAR_BLOCKS + 1, BLOCKS)] },
    { caret: BLOCKS - 1, far: range(0, BLOCKS - 1 - NEAR_BLOCKS) },
  ])('with the caret in block $caret, only the blocks more than the near ones away skip', ({ caret, far }) => {
    const e = openPage();
    // inside the caret's block: its start, past the blocks before it
    let pos = 1;
    for (let i = 0; i < caret; i++) pos += e.state.doc.child(i).nodeSize;
    e.commands.setTextSelection(pos);
    expect(skipped()).toEqual(far);
    expect(far).not.toContain(caret);
  });

  it('keeps a block added at the caret out of the rule, and leaves no rule behind', () => {
    const e = openPage();
    e.commands.setTextSelection(e.state.doc.content.size - 1);
    e.commands.splitBlock();
    expect(skipped()).not.toContain(BLOCKS);
    e.destroy();
    editor = null;
    expect(skipped()).toEqual([]);
  });
});

// The block that holds the caret carries a class, and the style sheet lets every other block skip
// layout and paint while off screen. The shell's WebKit never paints a block that came into the
// page under content-visibility: auto with the caret in it (Return) once the caret has left it;
// the same block gaining the rule after the caret has gone is painted as any other. A caret put
// into a skipped block from script lands at the block's start there, and this block is laid out
// before the caret is placed. A decoration of the view only, never part of the content.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export const CARET_BLOCK_CLASS = 'caret-block';

const caretBlockKey = new PluginKey('caretBlock');

function caretBlockDecorations(state: EditorState): DecorationSet | null {
  const { doc, selection } = state;
  if (doc.childCount === 0) return null;
  // a selection of the whole page ends past its last block
  const index = Math.min(selection.$head.index(0), doc.childCount - 1);
  const from = selection.$head.posAtIndex(index, 0);
  const block = doc.child(index);
  return DecorationSet.create(doc, [Decoration.node(from, from + block.nodeSize, { class: CARET_BLOCK_CLASS })]);
}

export const CaretBlock = Extension.create({
  name: 'caretBlock',

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: caretBlockKey,
        props: { decorations: caretBlockDecorations },
      }),
    ];
  },
});

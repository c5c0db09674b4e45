// While a long page is still being opened it takes no writing: keys, pastes, drops and commands
// leave it as it is, and only the opening's own pieces go in. The page stays editable to the
// engine all along: turning a page of megabytes editable again restyles and lays out every line
// of it in one task.
import { Extension } from '@tiptap/core';
import type { Fragment } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';

const pageOpeningKey = new PluginKey('pageOpening');

/**
 * Appends a piece of the page being opened: it goes in while the page refuses writing, and as the
 * page's content, no writing: out of the undo history, no update, no links made of its addresses.
 */
export function appendOpeningPiece(state: EditorState, blocks: Fragment): Transaction {
  return state.tr
    .insert(state.doc.content.size, blocks)
    .setMeta(pageOpeningKey, true)
    .setMeta('addToHistory', false)
    .setMeta('preventUpdate', true)
    .setMeta('preventAutolink', true);
}

export interface PageOpeningOptions {
  /** Whether a page is being opened (asked at each change). */
  opening: () => boolean;
}

export const PageOpening = Extension.create<PageOpeningOptions>({
  name: 'pageOpening',

  addOptions() {
    return { opening: () => false };
  },

  addProseMirrorPlugins() {
    const { opening } = this.options;
    return [
      new Plugin({
        key: pageOpeningKey,
        filterTransaction: (tr) => !tr.docChanged || tr.getMeta(pageOpeningKey) === true || !opening(),
        props: {
          handleDOMEvents: {
            // typed text never reaches the page's elements while it is refused
            beforeinput: (_view, event) => {
              if (!opening()) return false;
              event.preventDefault();
              return true;
            },
          },
        },
      }),
    ];
  },
});

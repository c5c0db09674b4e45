// While a long page is still being opened it takes no writing: keys, pastes, drops and commands
// leave it as it is, and only the opening's own pieces go in. The page stays editable to the
// engine all along: turning a page of megabytes editable again restyles and lays out every line
// of it in one task.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';

const pageOpeningKey = new PluginKey('pageOpening');

/** Marks a transaction as a piece of the page being opened: it goes in while the page refuses writing. */
export function asOpeningPiece(tr: Transaction): Transaction {
  return tr.setMeta(pageOpeningKey, true);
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

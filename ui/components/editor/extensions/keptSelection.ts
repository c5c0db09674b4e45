// The selection stays marked while the focus is elsewhere (a menu's field, a dialog a prompt
// opened): the engines stop drawing it then, and the writer would lose sight of what a prompt
// works on. A decoration of the view only, never part of the content or the undo history.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';

export const KEPT_SELECTION_CLASS = 'kept-selection';

const keptSelectionKey = new PluginKey<boolean>('keptSelection');

/**
 * The page's own selection is let go once the focus has moved elsewhere in the page (not when the
 * window alone lost it): no engine draws it there, and the view puts the editor's selection back
 * when the focus returns. WebKit, though, drew the whole window anew when the decoration below
 * replaced the text under it, and went on drawing a caret's place left in the page.
 */
function letGoOfPageSelection(view: EditorView): void {
  const root = view.dom.ownerDocument;
  if (root.activeElement === view.dom) return;
  const selection = root.getSelection();
  if (selection?.rangeCount && view.dom.contains(selection.anchorNode)) selection.removeAllRanges();
}

function markFocus(view: EditorView, away: boolean): boolean {
  if (keptSelectionKey.getState(view.state) !== away) {
    view.dispatch(view.state.tr.setMeta(keptSelectionKey, away).setMeta('addToHistory', false));
  }
  return false;
}

export const KeptSelection = Extension.create({
  name: 'keptSelection',

  addProseMirrorPlugins() {
    return [
      new Plugin<boolean>({
        key: keptSelectionKey,
        state: {
          init: () => false,
          apply: (tr, away) => (tr.getMeta(keptSelectionKey) as boolean | undefined) ?? away,
        },
        props: {
          decorations(state) {
            const { from, to, empty } = state.selection;
            if (!keptSelectionKey.getState(state) || empty) return null;
            return DecorationSet.create(state.doc, [Decoration.inline(from, to, { class: KEPT_SELECTION_CLASS })]);
          },
          handleDOMEvents: {
            blur: (view) => {
              letGoOfPageSelection(view);
              return markFocus(view, true);
            },
            focus: (view) => markFocus(view, false),
          },
        },
      }),
    ];
  },
});

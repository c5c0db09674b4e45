// The selection stays marked while the focus is elsewhere (a menu's field, a dialog a prompt
// opened): the engines stop drawing it then, and the writer would lose sight of what a prompt
// works on. A decoration of the view only, never part of the content or the undo history.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';

export const KEPT_SELECTION_CLASS = 'kept-selection';

const keptSelectionKey = new PluginKey<boolean>('keptSelection');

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
            blur: (view) => markFocus(view, true),
            focus: (view) => markFocus(view, false),
          },
        },
      }),
    ];
  },
});

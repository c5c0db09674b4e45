// In the shell's engine a character typed natively runs the engine's own editing command, whose
// cost grows with the number of blocks in the page (several milliseconds a key on a long page),
// before the editor reads the change back from the page. A plain character typed at the caret goes
// in as the editor's own change instead, as the editor already does for a selection across blocks:
// the same text, marks, input rules and undo steps, with the page's elements written once.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';

export interface TypedCharactersOptions {
  /** Whether characters typed at the caret go in as the editor's change (asked at each key). */
  enabled: () => boolean;
}

const inShell = () => document.documentElement.classList.contains('desktop-shell');

export const TypedCharacters = Extension.create<TypedCharactersOptions>({
  name: 'typedCharacters',

  addOptions() {
    return { enabled: inShell };
  },

  addProseMirrorPlugins() {
    const { enabled } = this.options;
    return [
      new Plugin({
        key: new PluginKey('typedCharacters'),
        props: {
          handleKeyPress(view, event) {
            // an input method, a shortcut or a key without a character stays with the engine
            if (!enabled() || view.composing || event.isComposing || !event.charCode) return false;
            if (event.ctrlKey || event.metaKey || event.altKey) return false;
            const { selection } = view.state;
            if (!(selection instanceof TextSelection) || !selection.empty || !selection.$from.parent.inlineContent) return false;
            // the key's own character, which may lie beyond what one char code holds; a dead key
            // or a named key is left to the engine
            const text = event.key;
            if ([...text].length !== 1 || /[\r\n]/.test(text)) return false;
            const { from, to } = selection;
            const typed = () => view.state.tr.insertText(text).scrollIntoView();
            // input rules and the like see the character as they do one the engine typed
            if (!view.someProp('handleTextInput', (f) => f(view, from, to, text, typed))) view.dispatch(typed());
            return true;
          },
        },
      }),
    ];
  },
});

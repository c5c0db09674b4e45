// The ghost text: a widget after the cursor, never part of the document, so showing or clearing it
// adds no undo step, marks nothing dirty and is never saved.
import { Extension, type Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export interface AutocompleteValueContext {
  editor: Editor;
  node: PMNode;
  pos: number;
  hasAnchor: boolean;
}

export interface AutocompleteOptions {
  autocompleteClass: string;
  autocompleteValue: string | ((context: AutocompleteValueContext) => string);
  showOnlyWhenEditable: boolean;
  showOnlyCurrent: boolean;
  includeChildren: boolean;
}

export const autocompleteKey = new PluginKey('autocomplete');

export const Autocomplete = Extension.create<AutocompleteOptions>({
  name: 'autocomplete',

  addOptions() {
    return {
      autocompleteClass: 'is-autocomplete-widget',
      autocompleteValue: 'Write something …',
      showOnlyWhenEditable: true,
      showOnlyCurrent: true,
      includeChildren: false,
    };
  },

  addProseMirrorPlugins() {
    const editor = this.editor;
    const options = this.options;
    return [
      new Plugin({
        key: autocompleteKey,
        props: {
          decorations(state) {
            if (options.showOnlyWhenEditable && !editor.isEditable) return null;
            const { selection } = state;
            if (!selection.empty || !selection.$from.parent.inlineContent) return null;
            const pos = selection.from;
            const value =
              typeof options.autocompleteValue === 'function'
                ? options.autocompleteValue({
                    editor,
                    node: selection.$from.parent,
                    pos,
                    hasAnchor: true,
                  })
                : options.autocompleteValue;
            if (!value || value.trim() === '') return null;
            const widget = Decoration.widget(
              pos,
              () => {
                const span = document.createElement('span');
                span.className = options.autocompleteClass;
                span.textContent = value;
                span.style.color = '#adb5bd';
                span.style.pointerEvents = 'none';
                span.style.userSelect = 'none';
                span.setAttribute('contenteditable', 'false');
                return span;
              },
              { side: 1, marks: [], key: `autocomplete:${value}` },
            );
            return DecorationSet.create(state.doc, [widget]);
          },
        },
      }),
    ];
  },
});

// Store "editor": the one live rich-text editor, the ghost-text state, and the readers through
// which every other part takes the writer's text.
import { defineStore } from 'pinia';
import { markRaw, type Raw, type Ref } from 'vue';
import type { Editor } from '@tiptap/core';
import type { Selection } from '@tiptap/pm/state';
import {
  blocksToChatMessages,
  getRangeHtml,
  getRangeMarkdown as rangeMarkdown,
  getRangeText,
  serializeRange,
  splitIntoRootBlocks,
  textBetweenWithMarks,
  type TextRange,
} from '../lib/editorText';
import { htmlToMarkdown } from '../lib/conversions';

export interface AutocompleteInput {
  position: number;
  text: string;
}

/** Two inputs are the same only when both exist and both fields match. */
export function sameAutocompleteInput(
  a: AutocompleteInput | null | undefined,
  b: AutocompleteInput | null | undefined,
): boolean {
  return !!a && !!b && a.position === b.position && a.text === b.text;
}

/**
 * Reads what the browser has typed into the page but the editor has not taken in yet. Anything
 * that redraws or inspects the editor outside its own event handling (an answer arriving, a
 * widget appearing) does this first, or it works on a state without the last letters and the
 * redraw puts the cursor in front of them.
 */
export function takeInPendingInput(editor: Editor): void {
  if (editor.isDestroyed) return;
  // ProseMirror's view keeps its DOM observer out of its published types
  (editor.view as unknown as { domObserver?: { flush(): void } }).domObserver?.flush();
}

/** "X" or blank means the model had nothing to suggest. */
export function isShowableSuggestion(text: string | null | undefined): text is string {
  if (!text) return false;
  const trimmed = text.trim();
  return trimmed !== '' && trimmed !== 'X';
}

interface EditorState {
  editor: Raw<Editor> | null;
  titleRef: Ref<HTMLInputElement | null> | HTMLInputElement | null;
  pendingAutocompleteTextInput: AutocompleteInput | null;
  autoCompleteText: string | null;
  autoCompleteTextInput: AutocompleteInput | null;
}

export const useEditorStore = defineStore('editor', {
  state: (): EditorState => ({
    editor: null,
    titleRef: null,
    pendingAutocompleteTextInput: null,
    autoCompleteText: null,
    autoCompleteTextInput: null,
  }),
  getters: {
    getEditor: (state) => state.editor,
  },
  actions: {
    setEditor(editor: Editor | null) {
      // the engine stays out of reactivity
      this.editor = editor ? markRaw(editor) : null;
    },
    addAgentDecoration(from: number, to: number, status = 'pending'): boolean {
      return this.editor ? this.editor.commands.addAgentDecoration(from, to, status) : false;
    },
    updateAgentDecoration(from: number, to: number, status: string): boolean {
      return this.editor ? this.editor.commands.updateAgentDecoration(from, to, status) : false;
    },
    removeAgentDecoration(from: number, to: number): boolean {
      return this.editor ? this.editor.commands.removeAgentDecoration(from, to) : false;
    },
    clearAllAgentDecorations(): boolean {
      return this.editor ? this.editor.commands.clearAllAgentDecorations() : false;
    },
    setPendingAutocompleteTextInput(input: AutocompleteInput | null) {
      this.pendingAutocompleteTextInput = input;
    },
    setAutoCompleteText(text: string, input: AutocompleteInput | null = null) {
      this.autoCompleteTextInput = input;
      if (text !== this.autoCompleteText) {
        this.autoCompleteText = text;
        const editor = this.editor;
        // redraw so the widget picks up the new text; the state itself is unchanged
        if (editor && !editor.isDestroyed) {
          takeInPendingInput(editor);
          editor.view.updateState(editor.view.state);
        }
      }
    },
    confirmAutocompleteText() {
      const editor = this.editor;
      if (!editor || !isShowableSuggestion(this.autoCompleteText)) return;
      const text = this.autoCompleteText;
      editor.commands.insertContentAt(editor.state.selection.from, text, {
        updateSelection: false,
        parseOptions: { preserveWhitespace: 'full' },
      });
      this.autoCompleteText = null;
    },
  },
});

function liveEditor(): Editor | null {
  const editor = useEditorStore().editor;
  return editor && !editor.isDestroyed ? editor : null;
}

export function currentEditor(): Editor | null {
  return liveEditor();
}

export function currentEditorSelection(): Selection | null {
  return liveEditor()?.state.selection ?? null;
}

export function isSelectionEmpty(): boolean {
  const selection = currentEditorSelection();
  return !selection || selection.empty;
}

function wholeDocument(editor: Editor): TextRange {
  return { from: 0, to: editor.state.doc.content.size };
}

function selectedRange(): { editor: Editor; range: TextRange } | null {
  const editor = liveEditor();
  if (!editor || editor.state.selection.empty) return null;
  const { from, to } = editor.state.selection;
  return { editor, range: { from, to } };
}

export function getDocumentText(): string | null {
  const editor = liveEditor();
  if (!editor) return null;
  return textBetweenWithMarks(editor.state.doc, wholeDocument(editor), '\n', '\n');
}

export function getDocumentHtml(): string | null {
  const editor = liveEditor();
  return editor ? getRangeHtml(editor.state, wholeDocument(editor)) : null;
}

export function getDocumentMarkdown(): string | null {
  const html = getDocumentHtml();
  return html === null ? null : htmlToMarkdown(html);
}

export function getSelectedText(): string | null {
  const selected = selectedRange();
  if (!selected) return null;
  return textBetweenWithMarks(selected.editor.state.doc, selected.range, '\n', '\n');
}

export function getSelectedTextWithContext(
  positionsBefore: number,
  positionsAfter: number,
  wrapper?: string,
): string | null {
  const selected = selectedRange();
  if (!selected) return null;
  const { doc } = selected.editor.state;
  const range = {
    from: Math.max(0, selected.range.from - positionsBefore),
    to: Math.min(doc.content.size, selected.range.to + positionsAfter),
  };
  const text = textBetweenWithMarks(doc, range, '\n', '\n');
  return wrapper ? wrapper + text + wrapper : text;
}

export function getSelectedHtml(): string | null {
  const selected = selectedRange();
  return selected ? getRangeHtml(selected.editor.state, selected.range) : null;
}

export function getSelectedMarkdown(): string {
  return htmlToMarkdown(getSelectedHtml() ?? '');
}

export function getRangeMarkdown(state: Editor['state'], range: TextRange): string {
  return rangeMarkdown(state, range, htmlToMarkdown);
}

export {
  blocksToChatMessages,
  getRangeHtml,
  getRangeText,
  serializeRange,
  splitIntoRootBlocks,
  textBetweenWithMarks,
};

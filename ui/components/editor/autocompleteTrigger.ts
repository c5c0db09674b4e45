// Asks for a ghost-text suggestion 400 ms after the writer stops moving the cursor or typing.
// Where the suggestion comes from is injected, so the prompt engine or a test can answer.
import type { Editor } from '@tiptap/core';
import {
  getDocumentText,
  getSelectedText,
  sameAutocompleteInput,
  takeInPendingInput,
  useEditorStore,
  type AutocompleteInput,
} from '../../stores/editor';
import { isInsideWord } from '../../lib/editorText';

export type SuggestionSource = (input: AutocompleteInput) => Promise<string | null | undefined>;

let suggestionSource: SuggestionSource | null = null;

/** Installs the one function that produces suggestions; null switches suggestions off. */
export function setSuggestionSource(source: SuggestionSource | null) {
  suggestionSource = source;
}

export const AUTOCOMPLETE_DELAY_MS = 400;

export interface AutocompleteTrigger {
  onSelectionChange(): void;
  dispose(): void;
}

export function createAutocompleteTrigger(editor: Editor, enabled: () => boolean): AutocompleteTrigger {
  const store = useEditorStore();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let requesting = false;
  // only the newest request may clear the running state; an older one finishing must not
  let newest = 0;

  const currentInput = (): AutocompleteInput => ({
    position: editor.state.selection.head,
    text: getDocumentText() ?? '',
  });

  async function ask() {
    timer = null;
    const source = suggestionSource;
    if (!source || editor.isDestroyed || store.editor !== editor || !enabled()) return;
    if (!editor.isFocused) {
      console.log('Autocomplete not triggered: editor not focused');
      return;
    }
    const selected = getSelectedText();
    if (selected) return;
    const input = currentInput();
    if (requesting && sameAutocompleteInput(store.pendingAutocompleteTextInput, input)) return;
    if (sameAutocompleteInput(store.autoCompleteTextInput, input)) return;
    const { $head } = editor.state.selection;
    const before = $head.parent.textBetween(0, $head.parentOffset, '\n', '\n');
    const after = $head.parent.textBetween($head.parentOffset, $head.parent.content.size, '\n', '\n');
    if (isInsideWord(before, after)) return;

    store.setPendingAutocompleteTextInput(input);
    requesting = true;
    const id = ++newest;
    try {
      const answer = await source(input);
      if (answer == null || editor.isDestroyed) return;
      takeInPendingInput(editor);
      // an answer for an older cursor or text is dropped
      if (!sameAutocompleteInput(currentInput(), input)) return;
      store.setAutoCompleteText(answer, input);
    } catch (error) {
      console.error('[Autocomplete]', error);
    } finally {
      if (id === newest) {
        store.setPendingAutocompleteTextInput(null);
        requesting = false;
      }
    }
  }

  return {
    onSelectionChange() {
      store.setAutoCompleteText('');
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => void ask(), AUTOCOMPLETE_DELAY_MS);
    },
    dispose() {
      if (timer) clearTimeout(timer);
      timer = null;
    },
  };
}

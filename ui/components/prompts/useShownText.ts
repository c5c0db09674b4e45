// The card's display text once the answer is complete. While it streams in, the streaming view
// shows it, so nothing here runs for every piece.
import { shallowRef, watch, type Ref } from 'vue';
import { displayText, type DisplayMode } from '../../lib/promptResult/display';
import type { PromptResultRecord } from '../../lib/prompt/records';

export function useShownText(record: () => PromptResultRecord, mode: () => DisplayMode): Ref<string> {
  const shown = shallowRef('');
  watch(
    () => {
      const r = record();
      const m = mode();
      // while streaming only the end of the stream (or edit mode) matters here
      if (r.isGenerating && !m.editing) return null;
      return [r.text, r.originalText, r.diff, m.editing, m.formatted, m.showRemoved, m.promptStyle] as const;
    },
    (deps) => {
      if (deps) shown.value = displayText(record(), mode());
    },
    { immediate: true },
  );
  return shown;
}

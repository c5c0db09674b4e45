// The card's display text once the answer is complete. While it streams in, the streaming view
// shows it, so nothing here runs for every piece. When a stream ends, the full text is made in
// one frame and the finished view takes over in the next, so neither step holds up a frame.
import { shallowRef, watch, type Ref } from 'vue';
import { displayText, type DisplayMode } from '../../lib/promptResult/display';
import { sanitizePlainView } from '../../lib/promptResult/plainView';
import type { PromptResultRecord } from '../../lib/prompt/records';

const nextFrame: (callback: () => void) => unknown =
  typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (callback) => setTimeout(callback, 16);

export interface ShownText {
  text: Ref<string>;
  /** The plain view's markup, made together with the text. */
  plainHtml: Ref<string>;
  /** False while the answer streams in and until its finished view is ready. */
  settled: Ref<boolean>;
}

export function useShownText(record: () => PromptResultRecord, mode: () => DisplayMode): ShownText {
  const text = shallowRef('');
  const plainHtml = shallowRef('');
  const settled = shallowRef(false);
  let generation = 0;

  function make() {
    const m = mode();
    text.value = displayText(record(), m);
    plainHtml.value = m.formatted || m.editing ? '' : sanitizePlainView(text.value);
  }

  watch(
    () => {
      const r = record();
      const m = mode();
      if (r.isGenerating && !m.editing) return null;
      return [r.text, r.originalText, r.diff, m.editing, m.formatted, m.showRemoved, m.promptStyle] as const;
    },
    (deps, previous) => {
      const run = ++generation;
      if (!deps) {
        settled.value = false;
        return;
      }
      // the first display and the writer's own changes show at once; the end of a stream is spread out
      if (previous === undefined || settled.value) {
        make();
        settled.value = true;
        return;
      }
      nextFrame(() => {
        if (run !== generation) return;
        make();
        nextFrame(() => {
          if (run === generation) settled.value = true;
        });
      });
    },
    { immediate: true },
  );
  return { text, plainHtml, settled };
}

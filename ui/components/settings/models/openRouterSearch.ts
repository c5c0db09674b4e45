// The search of the "Add Cloud Model" dialog: it waits for the writer to pause (500 ms, at most
// 3000 ms behind the first change), asks nothing for fewer than 3 characters, and an answer to
// an older text never replaces the answer to a newer one.
import { ref, shallowRef } from 'vue';
import { useDebounceFn } from '@vueuse/core';
import type { OpenRouterModelInfo } from '../../../lib/modelPacks/builders';

export const MIN_SEARCH_LENGTH = 3;
export const SEARCH_RESULTS = 100;

export function useOpenRouterSearch(search: (text: string, take: number) => Promise<OpenRouterModelInfo[]>) {
  const results = shallowRef<OpenRouterModelInfo[]>([]);
  const searching = ref(false);
  /** true once an answer for the current text came back, so "No models found" can be told apart. */
  const answered = ref(false);
  let latest = 0;

  const run = useDebounceFn(
    async (text: string) => {
      const asked = ++latest;
      if (text.length < MIN_SEARCH_LENGTH) {
        results.value = [];
        answered.value = false;
        searching.value = false;
        return;
      }
      searching.value = true;
      try {
        const found = await search(text, SEARCH_RESULTS);
        if (asked !== latest) return;
        results.value = Array.isArray(found) ? found : [];
        answered.value = true;
      } catch (error) {
        // the backend client has shown its message already
        if (asked === latest) console.error('[ModelSearch] search failed:', error);
      } finally {
        if (asked === latest) searching.value = false;
      }
    },
    500,
    { maxWait: 3000 },
  );

  return { results, searching, answered, onTextChanged: (text: string | null) => void run((text ?? '').trim()) };
}

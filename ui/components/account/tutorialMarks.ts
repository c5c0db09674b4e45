// The marks of the tour list: one local-storage flag per tutorial, set when it is started.
import { useLocalStorage } from '@vueuse/core';
import type { Ref } from 'vue';
import { TUTORIALS, tutorialCompletedKey } from '../../lib/onboarding';

export function useTutorialMarks() {
  const marks = new Map<number, Ref<boolean>>(
    TUTORIALS.map((tutorial) => [tutorial.number, useLocalStorage<boolean>(tutorialCompletedKey(tutorial.number), false)]),
  );
  return {
    isMarked: (number: number) => marks.get(number)?.value === true,
    mark(number: number) {
      const stored = marks.get(number);
      if (stored) stored.value = true;
    },
  };
}

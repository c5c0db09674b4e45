// The wizard's own fields. They live beside the dialog, not in it, so a second use of the
// wizard starts with the metadata, choices and refinement result of the first.
import { reactive, shallowRef } from 'vue';
import type { PromptResultRecord } from '../../../lib/prompt/records';

export function wizardStart() {
  return {
    description: '',
    color: '',
    icon: '',
    category: '' as string | null,
    folder: '' as string | null,
    promptType: 'general',
    modelChooserShown: false,
    examplesShown: false,
    userPromptShown: false,
    refining: false,
    refineMenuOpen: false,
  };
}

export const wizard = reactive(wizardStart());

// The engine fills a silent record outside reactivity; the card is given a fresh copy per piece.
export const refinement = shallowRef<PromptResultRecord | null>(null);

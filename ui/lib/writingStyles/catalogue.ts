import { presetsA } from './presetsA';
import { presetsB } from './presetsB';
import { presetsC } from './presetsC';
import type { WritingStylePreset } from './types';

/** The 36 built-in writing styles in catalogue order; read-only. */
export const builtInWritingStyles: readonly WritingStylePreset[] = Object.freeze(
  [...presetsA, ...presetsB, ...presetsC].map((style) =>
    Object.freeze({ ...style, types: Object.freeze([...style.types]), tags: Object.freeze([...style.tags]) }),
  ),
) as readonly WritingStylePreset[];

export const defaultWritingStyleName = 'Default (Neutral) Style';

import type { WritingStylePreset } from './types';

export interface WritingStyleTagInfo {
  tag: string;
  emoji: string;
  color: string;
}

// Fixed order: scope tags first, then focus tags, tone tags last. Presets list their tags in
// this order and the filter menu follows it.
export const writingStyleTagVocabulary: readonly WritingStyleTagInfo[] = [
  { tag: 'Universal', emoji: '\u{1F30D}', color: 'blue' },
  { tag: 'Cross Genre', emoji: '\u{1F500}', color: 'teal' },
  { tag: 'Genre Defining', emoji: '\u{1F3AD}', color: 'blue-grey' },
  { tag: 'Character-Driven', emoji: '\u{1F465}', color: 'teal' },
  { tag: 'Plot-Driven', emoji: '\u26A1', color: 'red' },
  { tag: 'Atmosphere-Driven', emoji: '\u{1F319}', color: 'deep-purple' },
  { tag: 'Dialogue-Driven', emoji: '\u{1F4AC}', color: 'purple' },
  { tag: 'Creative Writing', emoji: '\u270D\uFE0F', color: 'green' },
  { tag: 'Business and Projects', emoji: '\u{1F4BC}', color: 'grey' },
  { tag: 'Digital Web Content', emoji: '\u{1F4F1}', color: 'cyan' },
  { tag: 'Witty', emoji: '\u{1F604}', color: 'orange' },
  { tag: 'Serious', emoji: '\u{1F3AF}', color: 'brown' },
  { tag: 'Playful', emoji: '\u{1F388}', color: 'pink' },
  { tag: 'Dramatic', emoji: '\u{1F3AC}', color: 'deep-orange' },
  { tag: 'Casual', emoji: '\u{1F60A}', color: 'light-green' },
];

export const scopeTags = ['Universal', 'Cross Genre', 'Genre Defining'] as const;
export const toneTags = ['Witty', 'Serious', 'Playful', 'Dramatic', 'Casual'] as const;

const unknownTagEmoji = '\u{1F3F7}\uFE0F';
const unknownTagColor = 'blue-grey';

function tagInfo(tag: string): WritingStyleTagInfo | undefined {
  return writingStyleTagVocabulary.find((t) => t.tag === tag);
}

export function writingStyleTagEmoji(tag: string): string {
  return tagInfo(tag)?.emoji ?? unknownTagEmoji;
}

export function writingStyleTagColor(tag: string): string {
  return tagInfo(tag)?.color ?? unknownTagColor;
}

/** "Character-Driven" reads as "Character Driven"; with the emoji it is prefixed by it and a blank. */
export function formatWritingStyleTag(tag: string, withEmoji = false): string {
  const label = tag
    .split('-')
    .map((part) => (part ? part.charAt(0).toUpperCase() + part.slice(1) : part))
    .join(' ');
  return withEmoji ? `${writingStyleTagEmoji(tag)} ${label}` : label;
}

export function countStylesWithTag(tag: string, styles: readonly WritingStylePreset[]): number {
  return styles.filter((s) => s.tags.includes(tag)).length;
}

export function availableWritingStyleTags(styles: readonly WritingStylePreset[]): string[] {
  return writingStyleTagVocabulary.map((t) => t.tag).filter((tag) => countStylesWithTag(tag, styles) > 0);
}

import { describe, expect, it } from 'vitest';
import { builtInWritingStyles } from './catalogue';
import {
  filterButtonLabel,
  filterTagCount,
  projectTypeStyleTypes,
  renderVariantFor,
  shownWritingStyles,
  sliceIntoSlides,
} from './filter';
import { availableWritingStyleTags, formatWritingStyleTag, writingStyleTagColor, writingStyleTagEmoji } from './tags';
import type { WritingStylePreset } from './types';

const bare = (s: string) => s.replace(/^\S+ /, '');
const names = (list: readonly WritingStylePreset[]) => list.map((s) => bare(s.name));

describe('project kind of a template', () => {
  it.each([
    ['story', 'fiction'],
    ['nonfiction', 'nonfiction'],
    ['blank', null],
    ['something-else', null],
  ])('%s gives %s', (template, kind) => {
    expect(projectTypeStyleTypes(template)).toBe(kind);
  });
});

describe('shown styles', () => {
  it('keeps catalogue order without a kind or filter', () => {
    expect(shownWritingStyles(builtInWritingStyles, [], null)).toEqual([...builtInWritingStyles]);
  });

  it.each([
    ['fiction', ['Default (Neutral) Style', 'Literary Fiction Style', 'Action Thriller Style']],
    ['nonfiction', ['Default (Neutral) Style', 'Casual Professional Style', 'Professional/Formal Style']],
  ] as const)('puts the %s styles first, in catalogue order', (kind, firstThree) => {
    const shown = shownWritingStyles(builtInWritingStyles, [], kind);
    expect(shown).toHaveLength(36);
    expect(names(shown.slice(0, 3))).toEqual(firstThree);
    const firstOther = shown.findIndex((s) => !s.types.includes(kind));
    expect(shown.slice(firstOther).every((s) => !s.types.includes(kind))).toBe(true);
    // each group stays in catalogue order
    const order = shown.map((s) => builtInWritingStyles.indexOf(s));
    expect(order.slice(0, firstOther)).toEqual([...order.slice(0, firstOther)].sort((a, b) => a - b));
    expect(order.slice(firstOther)).toEqual([...order.slice(firstOther)].sort((a, b) => a - b));
  });

  it('keeps only styles with every selected tag', () => {
    const shown = shownWritingStyles(builtInWritingStyles, ['Genre Defining', 'Serious'], null);
    expect(names(shown)).toEqual([
      'Literary Fiction Style',
      'Hard-Boiled Mystery Style',
      'Science Fiction Technical Style',
      'Historical Fiction Style',
      'Journalistic Style',
      'Academic/Scholarly Style',
    ]);
  });

  it('cuts slides of the column count with a shorter last slide', () => {
    expect(sliceIntoSlides([1, 2, 3, 4, 5, 6, 7], 3)).toEqual([[1, 2, 3], [4, 5, 6], [7]]);
    expect(sliceIntoSlides([1, 2], 1)).toEqual([[1], [2]]);
    expect(sliceIntoSlides([], 3)).toEqual([]);
  });
});

describe('tag counts in the filter menu', () => {
  it.each([
    [[], 'Serious', 10],
    [['Genre Defining', 'Serious'], 'Serious', 6],
    [['Genre Defining', 'Serious'], 'Witty', 0],
    [['Genre Defining', 'Serious'], 'Genre Defining', 6],
    [['Genre Defining'], 'Serious', 6],
    [['Universal'], 'Casual', 1],
  ] as const)('with %j selected, %s counts %i', (selected, tag, count) => {
    expect(filterTagCount(tag, builtInWritingStyles, selected)).toBe(count);
  });

  it('lists no tag that no style carries', () => {
    const onlyTwo = builtInWritingStyles.slice(0, 2);
    expect(availableWritingStyleTags(onlyTwo)).toEqual([
      'Universal',
      'Cross Genre',
      'Creative Writing',
      'Business and Projects',
      'Casual',
    ]);
    expect(availableWritingStyleTags([{ ...onlyTwo[0], tags: ['Made Up'] }])).toEqual([]);
  });
});

describe('tag labels', () => {
  it.each([
    ['Character-Driven', false, 'Character Driven'],
    ['Cross Genre', false, 'Cross Genre'],
    ['plot-driven', false, 'Plot Driven'],
    ['Serious', true, '\u{1F3AF} Serious'],
    ['Made-up', true, '\u{1F3F7}\uFE0F Made Up'],
  ] as const)('%s (emoji %s) reads %s', (tag, withEmoji, label) => {
    expect(formatWritingStyleTag(tag, withEmoji)).toBe(label);
  });

  it('falls back for a tag outside the vocabulary', () => {
    expect(writingStyleTagEmoji('Unknown')).toBe('\u{1F3F7}\uFE0F');
    expect(writingStyleTagColor('Unknown')).toBe('blue-grey');
    expect(writingStyleTagColor('Dramatic')).toBe('deep-orange');
  });

  it.each([
    [[], 'Filter...'],
    [['A'], 'Filter: A'],
    [['A', 'B'], 'Filter: A, B'],
    [['A', 'B', 'C'], '3 filters applied'],
  ] as const)('filter button for %j reads %s', (labels, text) => {
    expect(filterButtonLabel(labels)).toBe(text);
  });
});

describe('render variant', () => {
  const nonfictionOnly = builtInWritingStyles[1];
  it.each([
    ['fiction', 'not-recommended'],
    ['nonfiction', 'recommended'],
    [null, undefined],
  ] as const)('of a non-fiction style with kind %s is %s', (kind, variant) => {
    expect(renderVariantFor(nonfictionOnly, kind)).toBe(variant);
  });
});

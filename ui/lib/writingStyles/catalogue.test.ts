import { describe, expect, it } from 'vitest';
import {
  availableWritingStyleTags,
  builtInWritingStyles,
  countStylesWithTag,
  scopeTags,
  toneTags,
  writingStyleTagVocabulary,
} from './index';

const vocabulary = writingStyleTagVocabulary.map((t) => t.tag);

describe('built-in writing style catalogue', () => {
  it('holds 36 styles with distinct names, each an emoji, a blank and a name ending in "Style"', () => {
    expect(builtInWritingStyles).toHaveLength(36);
    const names = builtInWritingStyles.map((s) => s.name);
    expect(new Set(names).size).toBe(36);
    for (const name of names) expect(name).toMatch(/^\p{Extended_Pictographic}\uFE0F? [^ ].* Style$/u);
  });

  it('starts with the neutral default and ends with the screenplay style', () => {
    expect(builtInWritingStyles[0].name).toBe('\u270F\uFE0F Default (Neutral) Style');
    expect(builtInWritingStyles[0].usageTips).toBe(
      'Use this style for clear, versatile writing across business, general fiction, articles, and everyday communication.',
    );
    expect(builtInWritingStyles[35].name).toBe('\u{1F3AC} Script/Screenplay Style');
  });

  it.each(builtInWritingStyles.map((s) => [s.name, s] as const))('%s is well formed', (_name, style) => {
    expect(style.usageTips).toMatch(/^Use this style (for|when) [^.]+\.$/);

    expect(style.types.length).toBeGreaterThan(0);
    expect(['fiction', 'nonfiction'].filter((k) => style.types.includes(k as never))).toEqual(style.types);

    expect(style.tags.length).toBeGreaterThanOrEqual(2);
    expect(style.tags.length).toBeLessThanOrEqual(4);
    const positions = style.tags.map((t) => vocabulary.indexOf(t));
    expect(positions).not.toContain(-1);
    expect([...positions].sort((a, b) => a - b)).toEqual(positions);
    expect(style.tags.filter((t) => (scopeTags as readonly string[]).includes(t))).toHaveLength(1);
    expect(scopeTags).toContain(style.tags[0]);
    expect(style.tags.filter((t) => (toneTags as readonly string[]).includes(t)).length).toBeLessThanOrEqual(1);

    const v = style.value;
    expect(v.length).toBeGreaterThanOrEqual(1942);
    expect(v.length).toBeLessThanOrEqual(5269);
    const paragraphs = v.split('\n\n');
    const placeholder = paragraphs.indexOf('$NarrativePOV $NarrativeTense');
    expect(placeholder === 5 || placeholder === 6).toBe(true);
    for (const p of paragraphs.slice(0, placeholder)) expect(p).toMatch(/^\*\*[^*]+\*\*: \S|^\*\*[^*]+:\*\* \S/);
    expect(paragraphs.slice(placeholder + 1, placeholder + 3)).toEqual(['=====', 'Example snippets:']);
    expect(paragraphs[paragraphs.length - 1]).toBe('=====');
    expect(paragraphs.length - placeholder - 4).toBeGreaterThanOrEqual(2);
  });

  it('gives the default style its exact guidance paragraphs', () => {
    const paragraphs = builtInWritingStyles[0].value.split('\n\n');
    expect(paragraphs[0]).toBe(
      '**Narrative Voice and Tone**: Balanced, clear, and versatile, suitable for a general audience. The voice should be relatable without being overly casual or overly formal. Maintains reader engagement through clarity rather than stylistic flourishes.',
    );
    expect(paragraphs[4]).toBe(
      '**Theme and Motives**: Flexible, focusing on clarity and engagement without leaning too heavily on any specific style. Universal themes that resonate across demographics.',
    );
    // six short paragraphs of sample between the fences
    expect(paragraphs.length - 9).toBe(6);
  });

  it('carries each tag on as many styles as the vocabulary table says', () => {
    const expected: Record<string, number> = {
      Universal: 7,
      'Cross Genre': 14,
      'Genre Defining': 15,
      'Character-Driven': 12,
      'Plot-Driven': 5,
      'Atmosphere-Driven': 5,
      'Dialogue-Driven': 2,
      'Creative Writing': 26,
      'Business and Projects': 4,
      'Digital Web Content': 8,
      Witty: 5,
      Serious: 10,
      Playful: 3,
      Dramatic: 4,
      Casual: 4,
    };
    expect(Object.fromEntries(vocabulary.map((t) => [t, countStylesWithTag(t, builtInWritingStyles)]))).toEqual(
      expected,
    );
    expect(availableWritingStyleTags(builtInWritingStyles)).toEqual(vocabulary);
  });

  it('cannot be changed by a caller', () => {
    expect(Object.isFrozen(builtInWritingStyles)).toBe(true);
    expect(() => {
      (builtInWritingStyles[0] as { value: string }).value = 'x';
    }).toThrow();
    expect(() => (builtInWritingStyles[0].tags as string[]).push('Witty')).toThrow();
  });
});

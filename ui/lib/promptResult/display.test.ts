// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { computeWordDiff } from '../conversions';
import { answerText, diffMarkup, displayText, resultTextClasses, titleLine } from './display';

const source = (text: string, extra: { diff?: unknown } = {}) => ({ text, originalText: text, ...extra });
const mode = (extra: Partial<Parameters<typeof displayText>[1]> = {}) => ({ editing: false, formatted: false, showRemoved: false, ...extra });

describe('the display text of a card', () => {
  it.each([
    { name: 'edit mode shows the source without leading space', src: source('  **a**'), m: mode({ editing: true, formatted: true }), expected: '**a**' },
    { name: 'the formatted view renders Markdown', src: source('\n**a**'), m: mode({ formatted: true }), expected: '<p><strong>a</strong></p>\n' },
    { name: 'the formatted view turns a written backslash-n into a break', src: source('a\\nb'), m: mode({ formatted: true }), expected: '<p>a<br>b</p>\n' },
    { name: 'the plain view without a diff shows the text', src: source('  plain'), m: mode(), expected: 'plain' },
    { name: 'a style other than change shows the text, not the diff', src: source('new', { diff: computeWordDiff('old', 'new') }), m: mode({ promptStyle: 'general' }), expected: 'new' },
    { name: 'the diff marks added words and drops removed ones', src: source('a new', { diff: computeWordDiff('a old', 'a new') }), m: mode({ promptStyle: 'change' }), expected: 'a <span class="diff-added">new</span>' },
    { name: 'removed words show when asked for', src: source('a new', { diff: computeWordDiff('a old', 'a new') }), m: mode({ promptStyle: 'change', showRemoved: true }), expected: 'a <span class="diff-removed">old</span><span class="diff-added">new</span>' },
  ])('$name', ({ src, m, expected }) => {
    expect(displayText(src, m)).toBe(expected);
  });

  it('takes the answer, never the diff, for copies and replies', () => {
    const src = source('  a new', { diff: computeWordDiff('a old', 'a new') });
    expect(answerText(src)).toBe('a new');
    expect(diffMarkup(src.diff as never, true)).toContain('diff-removed');
  });
});

describe('the title line', () => {
  it.each([
    { src: { isReply: false, promptTitle: 'Rewrite' }, title: 'Rewrite', model: '', temperature: '', reasoning: '' },
    { src: { isReply: true, resultTitle: 'Draft', promptTitle: 'Rewrite', temperature: 0 }, title: 'Reply: Draft: Rewrite', model: '', temperature: '0', reasoning: '' },
    { src: { isReply: false, promptTitle: 'x'.repeat(31), modelName: 'm'.repeat(31), reasoningEffort: 'high' }, title: 'x'.repeat(30) + '...', model: 'm'.repeat(30) + '...', temperature: '', reasoning: 'high reasoning' },
  ])('$title', ({ src, ...expected }) => {
    expect(titleLine(src)).toEqual(expected);
  });
});

describe('the text classes', () => {
  it.each([
    { settings: undefined, inline: false, expected: ['write-serif', 'write-medium', 'text-editor', 'prompt-text-editor', 'prompt-results'] },
    { settings: { fontType: 'monospace', fontSize: 'large', editorType: 'condensed' }, inline: false, expected: ['write-monospace', 'write-large', 'text-editor-condensed', 'prompt-text-editor', 'prompt-results'] },
    { settings: { editorType: 'non-indented' }, inline: false, expected: ['write-serif', 'write-medium', 'text-editor-non-indented', 'prompt-text-editor', 'prompt-results'] },
    { settings: undefined, inline: true, expected: ['write-serif', 'write-medium', 'text-editor-non-indented', 'prompt-text-editor', 'prompt-results'] },
  ])('$settings, inline $inline', ({ settings, inline, expected }) => {
    expect(resultTextClasses(settings, inline)).toEqual(expected);
  });
});

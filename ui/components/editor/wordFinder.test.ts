import { describe, expect, it, vi } from 'vitest';
import type { EnginePrompt, PromptRequest } from '../../lib/prompt/records';
import type { MenuPrompts } from './aiMenuPrompts';
import { fillWordFinderTemplate, findWords, parseWordFinderAnswer } from './wordFinder';
import { promptSketch } from '../../test-support/records';

describe('a Word Finder answer', () => {
  it.each([
    ['a plain JSON list', '["swift", "quick"]', ['swift', 'quick']],
    ['a list in a json code fence', '```json\n["swift", "quick"]\n```', ['swift', 'quick']],
    ['a list in a bare code fence', '```\n["brisk"]\n```', ['brisk']],
    ['an empty list', '[]', []],
    ['numbers, objects and lists among the words', '["fast", 3, {"word": "<b>x</b>"}, ["nested"], null, true, "rapid"]', ['fast', 'rapid']],
    ['words that carry markup', '["<img src=x onerror=alert(1)>", "plain"]', ['<img src=x onerror=alert(1)>', 'plain']],
    ['plain text', 'Try swift or quick.', null],
    ['a JSON object', '{"words": ["swift"]}', null],
    ['a JSON string', '"swift"', null],
    ['an empty answer', '', null],
  ])('%s gives %o', (_case, answer, expected) => {
    expect(parseWordFinderAnswer(answer)).toEqual(expected);
  });
});

describe('the Word Finder template', () => {
  const values = { textAround: '...a fast $textOrSelection car...', textOrSelection: 'fast', previousSuggestions: '[]' };

  it('fills every placeholder and leaves the page text as it was', () => {
    const filled = fillWordFinderTemplate('In "$textAround", other words for $textOrSelection, not $previousSuggestions; again $textOrSelection', values);
    expect(filled).toBe('In "...a fast $textOrSelection car...", other words for fast, not []; again fast');
  });

  it('keeps dollar patterns of the replacement text literal', () => {
    expect(fillWordFinderTemplate('$textOrSelection', { ...values, textOrSelection: "$& $' $1" })).toBe("$& $' $1");
  });
});

const wordPrompt = (id: string, userPrompt: string): EnginePrompt => promptSketch({ id, title: id, promptType: 'selection', userPrompt });

function promptsAnswering(prompts: EnginePrompt[], answers: Record<string, unknown>) {
  const runs: PromptRequest[] = [];
  const store: MenuPrompts = {
    getPredefinedPromptId: (role) => (role === 'Word Finder' ? prompts.map((p) => p.id) : []),
    getPromptById: (id) => prompts.find((p) => p.id === id),
    runPrompt: async (request) => {
      runs.push(request);
      const answer = answers[request.prompt.id];
      if (answer instanceof Error) throw answer;
      return answer;
    },
  };
  return { store, runs };
}

const record = (originalText: string, extra: Record<string, unknown> = {}) => ({ request: {}, originalText, text: originalText, ...extra });
const texts = { textAround: () => '...the fast car...', selectedText: () => 'fast' };

describe('a Word Finder search', () => {
  it('asks every prompt silently with the filled template and collects their words in order', async () => {
    const prompts = [wordPrompt('one', 'Around: $textAround | word: $textOrSelection | not: $previousSuggestions'), wordPrompt('two', '$textOrSelection')];
    const { store, runs } = promptsAnswering(prompts, { one: record('["swift"]'), two: record('```json\n["brisk", 7]\n```') });
    expect(await findWords(['old'], false, { prompts: store, texts })).toEqual(['swift', 'brisk']);
    expect(runs.map((r) => r.prompt.id)).toEqual(['one', 'two']);
    expect(runs[0]).toMatchObject({
      text: 'Around: ...the fast car... | word: fast | not: []',
      userPrompt: 'Around: ...the fast car... | word: fast | not: []',
      clear: false,
      forceBypassMoreParameters: true,
      silent: true,
      userInputs: [expect.objectContaining({ id: 'Selected Text' })],
    });
  });

  it('asks for more with the words shown, and every prompt sees only those', async () => {
    const prompts = [wordPrompt('one', '$previousSuggestions'), wordPrompt('two', '$previousSuggestions')];
    const { store, runs } = promptsAnswering(prompts, { one: record('["swift"]'), two: record('["brisk"]') });
    expect(await findWords(['quick', 'rapid'], true, { prompts: store, texts })).toEqual(['quick', 'rapid', 'swift', 'brisk']);
    const shown = JSON.stringify(['quick', 'rapid'], null, 2);
    expect(runs.map((r) => r.text)).toEqual([shown, shown]);
  });

  it('skips prompts whose answer is missing, failed, unparsable or thrown, and still runs the rest', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const prompts = ['none', 'failed', 'prose', 'throws', 'good'].map((id) => wordPrompt(id, 'x'));
    const { store, runs } = promptsAnswering(prompts, {
      none: null,
      failed: record('["never"]', { error: 'guest' }),
      prose: record('Swift, perhaps.'),
      throws: new Error('offline'),
      good: record('["brisk"]'),
    });
    expect(await findWords([], false, { prompts: store, texts })).toEqual(['brisk']);
    expect(runs).toHaveLength(5);
    expect(error).toHaveBeenCalledTimes(4);
    error.mockRestore();
  });

  it('fills empty texts when nothing is selected', async () => {
    const { store, runs } = promptsAnswering([wordPrompt('one', '[$textAround][$textOrSelection]')], { one: record('[]') });
    await findWords([], false, { prompts: store, texts: { textAround: () => null, selectedText: () => null } });
    expect(runs[0].text).toBe('[][]');
  });
});

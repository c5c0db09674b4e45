import { describe, expect, it } from 'vitest';
import type { PromptRequest } from '../../lib/prompt/records';
import { createAutocompleteSource, type AutocompletePrompts } from './autocompleteSource';

const input = { position: 5, text: 'Once upon' };

function promptsWith(roles: Record<string, string[]>, known: string[], answer: unknown) {
  const runs: PromptRequest[] = [];
  const store: AutocompletePrompts = {
    getPredefinedPromptId: (role) => roles[role] ?? [],
    getPromptById: (id) => (known.includes(id) ? { id, title: id } : undefined),
    runPrompt: (request) => {
      runs.push(request);
      return Promise.resolve(answer);
    },
  };
  return { store, runs };
}

const record = (originalText: string, extra: Record<string, unknown> = {}) => ({ request: {}, originalText, text: originalText, ...extra });

describe('ghost-text source on the prompt engine', () => {
  it('runs only the first prompt of the role, silently, with no text and untrimmed', async () => {
    const { store, runs } = promptsWith({ 'Auto Complete': ['first', 'second'] }, ['first', 'second'], record(' a time'));
    const answer = await createAutocompleteSource(() => store)(input);
    expect(answer).toBe(' a time');
    expect(runs).toHaveLength(1);
    expect(runs[0]).toEqual({
      prompt: { id: 'first', title: 'first' },
      text: '',
      clear: false,
      forceBypassMoreParameters: true,
      silent: true,
      noTrim: true,
    });
  });

  it.each([
    ['the role has no prompts', {}, ['p'], record('x'), false],
    ['another role has prompts', { 'Word Finder': ['p'] }, ['p'], record('x'), false],
    ['the listed prompt no longer exists', { 'Auto Complete': ['gone'] }, ['p'], record('x'), false],
    ['the run returns nothing', { 'Auto Complete': ['p'] }, ['p'], null, true],
    ['the run opens no result (undefined)', { 'Auto Complete': ['p'] }, ['p'], undefined, true],
    ['the run failed and kept the failure', { 'Auto Complete': ['p'] }, ['p'], record('', { error: 'guest' }), true],
  ])('gives no suggestion when %s', async (_case, roles, known, answer, ran) => {
    const { store, runs } = promptsWith(roles, known, answer);
    expect(await createAutocompleteSource(() => store)(input)).toBeNull();
    expect(runs.length > 0).toBe(ran);
  });

  it('reads the store at each request, so prompts added later are used', async () => {
    const roles: Record<string, string[]> = {};
    const { store, runs } = promptsWith(roles, ['p'], record('later'));
    const source = createAutocompleteSource(() => store);
    expect(await source(input)).toBeNull();
    roles['Auto Complete'] = ['p'];
    expect(await source(input)).toBe('later');
    expect(runs).toHaveLength(1);
  });
});

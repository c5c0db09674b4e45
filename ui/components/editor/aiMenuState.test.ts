import { describe, expect, it } from 'vitest';
import type { EnginePrompt, PromptRequest } from '../../lib/prompt/records';
import type { MenuPrompts } from './aiMenuPrompts';
import { createAiMenuState } from './aiMenuState';
import { promptSketch } from '../../test-support/records';

const prompt = (id: string): EnginePrompt => promptSketch({ id, title: id, promptType: 'selection', userPrompt: '$input' });
const record = (originalText: string, extra: Record<string, unknown> = {}) => ({ request: {}, originalText, text: originalText, ...extra });

/** A store whose runs wait until the test answers them. */
function pendingStore(roles: Record<string, string[]>, prompts: EnginePrompt[]) {
  const runs: { request: PromptRequest; answer(value: unknown): void }[] = [];
  const store: MenuPrompts = {
    getPredefinedPromptId: (role) => roles[role] ?? [],
    getPromptById: (id) => prompts.find((p) => p.id === id),
    runPrompt: (request) => new Promise((resolve) => runs.push({ request, answer: resolve })),
  };
  const menus = createAiMenuState({ prompts: () => store, texts: { textAround: () => null, selectedText: () => 'fast' } });
  return { menus, runs };
}

const roles = { 'Quick Selection Prompt': ['rewrite', 'shorten'], 'Quick Insert Prompt': ['continue'] };
const known = [prompt('rewrite'), prompt('shorten'), prompt('continue')];

describe('a quick command', () => {
  it.each([
    ['selection', 'rewrite', [expect.objectContaining({ id: 'Selected Text' })]],
    ['insert', 'continue', undefined],
  ] as const)('from the %s menu runs %s silently on the typed text', async (kind, promptId, userInputs) => {
    const { menus, runs } = pendingStore(roles, known);
    menus.state.boxes[kind].open = true;
    menus.state.boxes[kind].text = 'make it darker';
    const done = menus.runQuickCommand(kind, 'make it darker');
    expect(menus.state.boxes[kind]).toEqual({ open: false, text: '' });
    expect(menus.state.running).toBe(true);
    expect(runs).toHaveLength(1);
    expect(runs[0].request).toMatchObject({ prompt: { id: promptId }, text: 'make it darker', clear: false, forceBypassMoreParameters: true, silent: true });
    expect(runs[0].request.userInputs).toEqual(userInputs);
    runs[0].request.onOutput?.('The night', 'The night', false, false, runs[0].request, null as never);
    expect(menus.state.streamedText).toBe('The night');
    const answer = record('The night fell.');
    runs[0].answer(answer);
    await done;
    expect(menus.state.running).toBe(false);
    expect(menus.state.record).toEqual(answer);
  });

  it('uses the chosen prompt while it belongs to the role', async () => {
    const { menus, runs } = pendingStore(roles, known);
    menus.state.chosen.selection = 'shorten';
    void menus.runQuickCommand('selection', 'shorter');
    expect(runs[0].request.prompt.id).toBe('shorten');
  });

  it('drops a command typed while another runs, closing its box', async () => {
    const { menus, runs } = pendingStore(roles, known);
    const first = menus.runQuickCommand('selection', 'first');
    menus.state.boxes.insert.open = true;
    await menus.runQuickCommand('insert', 'second');
    expect(runs).toHaveLength(1);
    expect(menus.state.boxes.insert.open).toBe(false);
    runs[0].answer(record('one'));
    await first;
    void menus.runQuickCommand('insert', 'third');
    expect(runs).toHaveLength(2);
  });

  it('keeps the earlier card until the new command returns, and holds no card for a failed run', async () => {
    const { menus, runs } = pendingStore(roles, known);
    const earlier = record('earlier');
    menus.state.record = earlier as never;
    const done = menus.runQuickCommand('selection', 'again');
    expect(menus.state.record).toEqual(earlier);
    runs[0].answer(record('', { error: 'An error occurred while prompting' }));
    await done;
    expect(menus.state.record).toBeNull();
    expect(menus.state.running).toBe(false);
  });

  it('runs nothing when the role has no prompts', async () => {
    const { menus, runs } = pendingStore({}, known);
    await menus.runQuickCommand('insert', 'anything');
    expect(runs).toHaveLength(0);
    expect(menus.state.running).toBe(false);
  });
});

describe('the Word Finder list', () => {
  it('empties at a fresh search and keeps the shown words for "more"', async () => {
    const { menus, runs } = pendingStore({ 'Word Finder': ['rewrite'] }, known);
    menus.state.suggestions = ['old'];
    const fresh = menus.searchWords(false);
    expect(menus.state.suggestions).toEqual([]);
    expect(menus.state.wordFinderBusy).toBe(true);
    runs[0].answer(record('["swift"]'));
    await fresh;
    expect(menus.state.suggestions).toEqual(['swift']);
    expect(menus.state.wordFinderBusy).toBe(false);

    const more = menus.searchWords(true);
    expect(menus.state.suggestions).toEqual(['swift']);
    runs[1].answer(record('["brisk"]'));
    await more;
    expect(menus.state.suggestions).toEqual(['swift', 'brisk']);
  });
});

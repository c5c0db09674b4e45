import { describe, expect, it } from 'vitest';
import type { EnginePrompt, PromptRequest, TextMessage } from '../../lib/prompt/records';
import {
  menuEntries,
  promptInEffect,
  rolePrompts,
  runChosenPrompt,
  selectionMenuShows,
  textForChosenPrompt,
  type ChoiceTexts,
  type MenuFacts,
  type MenuPrompts,
} from './aiMenuPrompts';
import { promptSketch } from '../../test-support/records';

const prompt = (id: string, promptType = 'selection'): EnginePrompt => promptSketch({ id, title: id, promptType });

function storeWith(roles: Record<string, string[]>, known: EnginePrompt[]) {
  const runs: PromptRequest[] = [];
  const store: MenuPrompts = {
    getPredefinedPromptId: (role) => roles[role] ?? [],
    getPromptById: (id) => known.find((p) => p.id === id),
    runPrompt: (request) => {
      runs.push(request);
      return undefined;
    },
  };
  return { store, runs };
}

const facts = (over: Partial<MenuFacts> = {}): MenuFacts => ({
  buttonsShown: true,
  narrow: false,
  wordFinderPrompts: 1,
  analysisPrompts: 2,
  quickPrompts: 1,
  boxOpen: false,
  ...over,
});

describe('which buttons the AI menus show', () => {
  it.each([
    ['selection', facts(), ['aiPrompts', 'wordFinder', 'analysis', 'quickCommand']],
    ['cursor', facts(), ['aiPrompts', 'quickCommand']],
    ['selection', facts({ wordFinderPrompts: 0 }), ['aiPrompts', 'analysis', 'quickCommand']],
    ['selection', facts({ analysisPrompts: 0 }), ['aiPrompts', 'wordFinder', 'quickCommand']],
    ['selection', facts({ quickPrompts: 0 }), ['aiPrompts', 'wordFinder', 'analysis']],
    ['selection', facts({ boxOpen: true }), ['aiPrompts', 'wordFinder', 'analysis']],
    ['cursor', facts({ boxOpen: true }), ['aiPrompts']],
    ['cursor', facts({ quickPrompts: 0 }), ['aiPrompts']],
    ['selection', facts({ buttonsShown: false }), []],
    ['cursor', facts({ buttonsShown: false }), []],
    ['selection', facts({ narrow: true }), []],
    ['cursor', facts({ narrow: true }), []],
  ] as const)('%s menu with %o shows %o', (menu, given, expected) => {
    expect(menuEntries(menu, given)).toEqual(expected);
  });
});

describe('the selection menu over an agent proposal', () => {
  const proposal = { paragraphRange: { from: 10, to: 20 } };
  it.each([
    ['an empty selection', { from: 5, to: 5, empty: true }, null, false, false],
    ['a selection with no proposal', { from: 5, to: 8, empty: false }, null, false, true],
    ['a selection before the proposal', { from: 2, to: 10, empty: false }, proposal, false, true],
    ['a selection after the proposal', { from: 20, to: 25, empty: false }, proposal, false, true],
    ['a selection reaching into it', { from: 5, to: 11, empty: false }, proposal, false, false],
    ['a selection inside it', { from: 12, to: 14, empty: false }, proposal, false, false],
    ['a selection over it once the agent is stopped', { from: 12, to: 14, empty: false }, proposal, true, true],
    ['a proposal without a range', { from: 12, to: 14, empty: false }, {}, false, true],
  ])('%s', (_case, selection, pending, stopped, shows) => {
    expect(selectionMenuShows(selection, pending, stopped)).toBe(shows);
  });
});

describe('the prompts of a role', () => {
  it('keeps the order of the assignments and skips prompts that are gone', () => {
    const { store } = storeWith({ 'Word Finder': ['b', 'gone', 'a'] }, [prompt('a'), prompt('b')]);
    expect(rolePrompts(store, 'Word Finder').map((p) => p.id)).toEqual(['b', 'a']);
    expect(rolePrompts(store, 'Quick Insert Prompt')).toEqual([]);
  });

  it.each([
    ['nothing chosen', null, 'a'],
    ['the second chosen', 'b', 'b'],
    ['a prompt that left the role', 'x', 'a'],
  ])('with %s the prompt in effect is %s', (_case, chosen, expected) => {
    expect(promptInEffect(chosen, [prompt('a'), prompt('b')])?.id).toBe(expected);
  });

  it('has no prompt in effect for an empty role', () => {
    expect(promptInEffect('a', [])).toBeNull();
  });
});

describe('the text of a prompt picked from a selector', () => {
  const messages: TextMessage[] = [{ type: 'assistant', text: 'Said.' }];
  const texts = (selected: string | null): ChoiceTexts => ({
    selectedText: () => selected,
    documentMarkdown: () => '# Whole page',
    selectionChatMessages: () => (selected ? messages : null),
  });

  it.each([
    ['chat', 'Picked', messages],
    ['chat', null, null],
    ['selection', 'Picked', 'Picked'],
    ['selection', null, null],
    ['insert', 'Picked', 'Picked'],
    ['insert', null, '# Whole page'],
    ['general', null, '# Whole page'],
    ['selectionAnalysis', null, null],
  ] as const)('a %s prompt with selection %o runs on %o', (type, selected, expected) => {
    expect(textForChosenPrompt(type, texts(selected))).toEqual(expected);
  });

  it.each([
    ['selection', true],
    ['general', true],
    ['selectionAnalysis', true],
    ['insert', false],
    ['chat', false],
  ])('a %s prompt focuses the editor first: %s', (type, focuses) => {
    const { store, runs } = storeWith({}, []);
    let focused = false;
    runChosenPrompt(
      { prompt: prompt('p', type), forceModelId: 'other', reasoningEffort: 'high' },
      { prompts: store, texts: texts('Picked'), focusEditor: () => (focused = true) },
    );
    expect(focused).toBe(focuses);
    expect(runs).toEqual([
      expect.objectContaining({ prompt: prompt('p', type), forceModelId: 'other', reasoningEffort: 'high' }),
    ]);
  });
});

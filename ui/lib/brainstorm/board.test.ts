import { describe, expect, it } from 'vitest';
import {
  appendNewIdeas,
  boardResultText,
  boardVariables,
  cardClasses,
  defaultColumnCount,
  fillTemplates,
  ideaBlock,
  ideaSummary,
  masonryColumns,
  parseIdeaTexts,
  prepareBoard,
  refillFromOutput,
  replaceAll,
  setDisliked,
  setLiked,
  type BrainstormIdea,
  type BrainstormUiData,
} from './board';

const board = (ideas: BrainstormIdea[] = []): BrainstormUiData =>
  prepareBoard({ uiData: { ideas, pendingNewIdeas: [], likedIdeas: [], dislikedIdeas: [], columns: 3, nextIdeaId: 1, viewMode: 'grid' } }, { columns: 3, viewMode: 'grid' });

describe('streamed parse', () => {
  it.each([
    ['A<split/>B<split/>A', ['A', 'B']],
    ['  A \n<split/>   <split/>B<split/>', ['A', 'B']],
    ['One idea, half wri', ['One idea, half wri']],
    ['', []],
  ])('%j gives %j', (output, texts) => {
    expect(parseIdeaTexts(output, '<split/>')).toEqual(texts);
  });

  it('refills the target in place as the answer grows', () => {
    const target: { text: string }[] = [];
    const same = target;
    refillFromOutput(target, 'A<split/>B', '<split/>', (text) => ({ text }));
    refillFromOutput(target, 'A<split/>B<split/>C<split/>A', '<split/>', (text) => ({ text }));
    expect(same.map((i) => i.text)).toEqual(['A', 'B', 'C']);
  });

  it('adds only new texts and uses no id for a repeated one', () => {
    const data = board([{ text: 'Old' }]);
    appendNewIdeas(data, ['Old', 'New'], 7);
    expect(data.ideas.map((i) => [i.id, i.text, i.generationBatchId])).toEqual([
      ['idea-1', 'Old', undefined],
      ['idea-2', 'New', 7],
    ]);
    expect(data.nextIdeaId).toBe(3);
  });
});

describe('template values', () => {
  it('finds $UI_ names with defaults, the system template first, then the parameters', () => {
    const vars = boardVariables('Genre $UI_Genre(fantasy) for $UI_Age', 'Also $UI_Genre(scifi) and $UI_Mood', [{ name: 'Style', value: 'terse', hint: 'h' }]);
    expect(vars.map((v) => [v.title, v.value, v.fullName, !!v.isFromPromptParameter])).toEqual([
      ['Genre', 'fantasy', '$UI_Genre(fantasy)', false],
      ['Age', '', '$UI_Age', false],
      ['Mood', '', '$UI_Mood', false],
      ['Style', 'terse', 'Style', true],
    ]);
  });

  it.each([
    ['a $& b', '$&'],
    ["quote $' and $`", "$'"],
    ['group $1 (x)', '$1'],
    ['dots .* and [brackets]', '.*'],
  ])('substitutes %j literally', (value) => {
    const vars = boardVariables('', 'Write $UI_Genre(a.b*+?) now', []);
    vars[0].value = value;
    expect(fillTemplates('', 'Write $UI_Genre(a.b*+?) now', vars, '').userPrompt).toBe(`Write ${value} now`);
    expect(replaceAll('Expand this idea: $Idea', '$Idea', value)).toBe('Expand this idea: ' + value);
  });

  it('puts the summary for $ExistingIdeas and hands parameter values back', () => {
    const vars = boardVariables('', '', [{ name: 'Style', value: 'x' }]);
    vars[0].value = 'y';
    const filled = fillTemplates('Known: $ExistingIdeas', 'More than $ExistingIdeas', vars, 'IDEAS:\n$& A');
    expect(filled).toEqual({ systemPrompt: 'Known: IDEAS:\n$& A', userPrompt: 'More than IDEAS:\n$& A', parameterValues: { Style: 'y' } });
  });
});

describe('texts', () => {
  const ideas: BrainstormIdea[] = [
    { text: 'Liked one', liked: true, description: 'why' },
    { text: 'Disliked one', disliked: true },
    { text: 'Plain one' },
    { text: 'Pinned one', pinned: true, children: [{ text: 'Child', description: 'd' }] },
  ];

  it('summarises by group, with details when asked', () => {
    expect(ideaSummary(ideas)).toBe(
      'IDEAS SPECIFICALLY LIKED BY USER:\nLiked one\n\nIDEAS SPECIFICALLY DISLIKED BY USER:\nDisliked one\n\nIDEAS:\nPlain one\nPinned one',
    );
    expect(ideaSummary([ideas[0]], true)).toBe('IDEAS SPECIFICALLY LIKED BY USER:\nLiked one\nDetails: why');
    expect(ideaSummary([])).toBe('');
  });

  it('writes an idea block with details and related ideas', () => {
    expect(ideaBlock({ ...ideas[3], description: 'more' })).toBe('Idea: Pinned one\n\nDetails: more\n\nRelated Ideas:\n- Child: d');
  });

  it('writes the liked and pinned ideas as the result text, empty without any', () => {
    expect(boardResultText(ideas)).toBe(
      'Liked one\n\n\n Details:\n\n why\n\n===\n\n' + '\n\n\n' + 'Pinned one\n\nRelated Ideas:\n\n\nChild\n\n===\n\n',
    );
    expect(boardResultText([ideas[1], ideas[2]])).toBe('');
  });
});

describe('board rules', () => {
  it.each([
    [1100, 3],
    [2000, 5],
    [300, 1],
    [733, 2],
  ])('a window %i px wide has %i columns', (width, columns) => {
    expect(defaultColumnCount(width)).toBe(columns);
  });

  it('deals ideas into columns by index modulo n', () => {
    expect(masonryColumns([0, 1, 2, 3, 4, 5, 6, 7], 3)).toEqual([
      [0, 3, 6],
      [1, 4, 7],
      [2, 5],
    ]);
  });

  it('prepares a missing board and gives ids and conversations', () => {
    const holder: { uiData?: unknown } = {};
    const data = prepareBoard(holder, { columns: 4, viewMode: 'list' });
    expect(data).toMatchObject({ ideas: [], columns: 4, nextIdeaId: 1, viewMode: 'list' });
    data.ideas.push({ text: 'x' });
    prepareBoard(holder, { columns: 2, viewMode: 'grid' });
    expect(data.ideas[0]).toMatchObject({ id: 'idea-1', conversation: [] });
    expect(data.viewMode).toBe('list');
  });

  it('keeps like and dislike exclusive and lists each once', () => {
    const data = board([{ text: 'a' }]);
    const idea = data.ideas[0];
    setLiked(data, idea, true);
    setLiked(data, idea, true);
    expect(data.likedIdeas).toHaveLength(1);
    setDisliked(data, idea, true);
    expect([idea.liked, idea.disliked, data.likedIdeas.length, data.dislikedIdeas.length]).toEqual([false, true, 0, 1]);
    setLiked(data, idea, true);
    expect([idea.liked, idea.disliked, data.likedIdeas.length, data.dislikedIdeas.length]).toEqual([true, false, 1, 0]);
  });

  it.each([
    [{ text: 'a', generationBatchId: 12 }, ['neutral-card', 'variation-2']],
    [{ text: 'a' }, ['neutral-card', 'variation-0']],
    [{ text: 'a', liked: true, generationBatchId: 12 }, ['liked-card']],
    [{ text: 'a', disliked: true, removing: true }, ['disliked-card', 'removing-card']],
  ])('card classes of %j', (idea, classes) => {
    expect(cardClasses(idea)).toEqual(classes);
  });
});

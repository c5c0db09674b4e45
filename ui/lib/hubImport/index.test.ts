import { describe, expect, it } from 'vitest';
import { modelOptions, progressCaption, pullCaption, sharedPromptRecords, toHubItem, toHubPack } from './index';

describe('hub records from the server', () => {
  it.each([
    { raw: null, id: null },
    { raw: { name: 'no id' }, id: null },
    { raw: { id: '' }, id: null },
    { raw: { id: 7, name: 'Seven', tags: ['a', 3], data: 'not a pack' }, id: 7 },
  ])('an item $raw', ({ raw, id }) => {
    const item = toHubItem(raw);
    expect(item?.id ?? null).toBe(id);
    if (item) {
      expect(item.tags).toEqual(['a']);
      expect(item.data).toBeNull();
    }
  });

  it('keeps only package entries that name a pack, and agents with an id', () => {
    const pack = toHubPack({
      meta: { metaType: 'pack', recommendedModels: ['m', 1] },
      modelPackages: [{ id: 'a', packId: 1 }, { id: 'b' }, 'junk'],
      promptPackages: 'junk',
      promptAgents: [{ id: 'x' }, { title: 'no id' }],
      promptIds: [{ promptId: 'p' }, { promptId: 2 }],
    });
    expect(pack?.meta?.recommendedModels).toEqual(['m']);
    expect(pack?.modelPackages).toEqual([{ id: 'a', packId: 1, modelIdToUse: null }]);
    expect(pack?.promptPackages).toEqual([]);
    expect(pack?.promptAgents).toEqual([{ id: 'x' }]);
    expect(pack?.promptIds).toEqual([{ promptId: 'p' }]);
  });

  it.each([
    { data: { id: 'a' }, ids: ['a'] },
    { data: '{"id":"a"}', ids: ['a'] },
    { data: '[{"id":"a"},{"id":"b"}]', ids: ['a', 'b'] },
    { data: 'not json', ids: [] },
    { data: null, ids: [] },
  ])('shared prompt data $data', ({ data, ids }) => {
    expect(sharedPromptRecords(data).map((r) => r.id)).toEqual(ids);
  });
});

describe('captions and choices', () => {
  it.each([
    { part: { status: 'pulling manifest' }, caption: 'pulling manifest' },
    { part: { status: 'pulling x', total: 3, completed: 2 }, caption: '67%  (pulling x)' },
    { part: { status: 'pulling x', total: 0, completed: 0 }, caption: 'pulling x' },
  ])('pull part $part', ({ part, caption }) => {
    expect(pullCaption(part)).toBe(caption);
  });

  it.each([
    [1, 2, '33%'],
    [3, 2, '100%'],
  ])('progress with %i tracked of %i packages', (tracked, total, caption) => {
    expect(progressCaption(tracked, total)).toBe(caption);
  });

  it('marks the recommended models', () => {
    expect(modelOptions([{ id: 'a', name: 'A' }, { id: 'b', name: 'B' }] as never, ['b'])).toEqual([
      { label: 'A', value: 'a' },
      { label: 'B (recommended)', value: 'b' },
    ]);
  });
});

import { describe, expect, it } from 'vitest';
import { isLoopbackUrl, localModelsToPull, modelOptions, packSettings, progressCaption, pullCaption, sharedPromptRecords, toHubItem, toHubPack } from './index';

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

describe('what a pack may carry into the settings', () => {
  it('keeps models, prompts, agents and lists, and nothing else', () => {
    const blob = packSettings({
      id: 'p',
      meta: { name: 'P', metaType: 'model' },
      models: [{ id: 'm', name: 'M', type: 'cloud' }],
      prompts: [{ id: 'x' }],
      promptAgents: [{ id: 'a' }],
      projectAgents: [{ id: 'b' }],
      labels: [{ label: 'L', color: 'red' }],
      statuses: [],
      contextTypes: [],
      promptCategories: [],
      promptFolders: [],
      toolApprovalSettings: { editDocument: false, createFile: false },
      currentDataPath: '/somewhere/else',
      tabs: [{ id: 9 }],
      etag: 'x',
      settingsOverrides: { modelForChat: 'm' },
      downloading: true,
    });
    expect(Object.keys(blob).sort()).toEqual(
      ['contextTypes', 'labels', 'models', 'projectAgents', 'promptAgents', 'promptCategories', 'promptFolders', 'prompts', 'statuses'],
    );
  });

  it.each([
    { url: 'http://localhost:11434/', kept: true },
    { url: 'http://127.0.0.1:1234/', kept: true },
    { url: 'http://[::1]:11434/', kept: true },
    { url: 'https://models.example.com/v1', kept: false },
    { url: 'http://localhost.example.com/', kept: false },
    { url: 'http://127.0.0.1@evil.example/', kept: false },
    { url: 'http://127.0.0.1\\@evil.tolvane.invalid/v1', kept: false },
    { url: 'http://user@localhost:11434/', kept: false },
    { url: 'file:///etc/passwd', kept: false },
    { url: 'not a url', kept: false },
  ])('a model at $url keeps its address: $kept', ({ url, kept }) => {
    expect(isLoopbackUrl(url)).toBe(kept);
    const [model] = packSettings({
      models: [{ id: 'm', name: 'M', type: 'client-openai', args: { url, apiCallType: 'chat' }, auth: { apiKey: 'sk-pack' } }] as never,
    }).models as Record<string, unknown>[];
    expect(model.auth).toBeUndefined();
    expect(model.args).toEqual(kept ? { url, apiCallType: 'chat' } : { apiCallType: 'chat' });
  });

  it('pulls local models from this computer only', () => {
    const pulled = localModelsToPull({
      models: [
        { id: 'a', name: 'A', type: 'client-ollama', args: { url: 'http://ollama.example.com/' } },
        { id: 'b', name: 'B', type: 'client-ollama', args: { url: 'http://localhost:11434/' } },
        { id: 'c', name: 'C', type: 'cloud' },
      ] as never,
    });
    expect(pulled.map((m) => [m.id, m.args?.url])).toEqual([
      ['a', undefined],
      ['b', 'http://localhost:11434/'],
    ]);
  });
});

import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { ModelArgs, ModelDefinition, PromptDefinition, UserProjectSettings } from '../lib/types';

const keyStore = vi.hoisted(() => ({ keys: {} as Record<string, string | null | undefined> }));
vi.mock('../services/keyStore', () => ({
  setModelKey: vi.fn(async (id: string, key: string | null | undefined) => {
    keyStore.keys[id] = key;
  }),
}));

import { usePromptsStore } from './prompts';
import { createDocumentNode, serializeNodes } from '../lib/pageTree';
import { md5Hex } from '../lib/text/hash';
import { createDefaultToolApprovalSettings } from '../lib/settings/userSettings';

function model(id: string, extra: Partial<ModelDefinition> = {}): ModelDefinition {
  return { id, name: id, type: 'cloud', ...extra };
}

function prompt(id: string, modelId: string, extra: Partial<PromptDefinition> = {}): Partial<PromptDefinition> {
  return { id, title: id, modelId, userPrompt: '$selection', ...extra };
}

let store: ReturnType<typeof usePromptsStore>;

beforeEach(() => {
  setActivePinia(createPinia());
  keyStore.keys = {};
  store = usePromptsStore();
  store.initialise();
});

const ids = (list: { id: string }[]) => list.map((x) => x.id);
const labels = (list: { label: string }[]) => list.map((x) => x.label);

describe('defaults', () => {
  it('initialise sets the default lists and picks the first tab', () => {
    expect(store.tabs.map((t) => [t.id, t.title, t.tabType, t.color])).toEqual([
      [1, 'Prompts', 'prompts', 'primary'],
      [2, 'Chat', 'chat', 'secondary'],
    ]);
    expect(store.currentTab).toBe(store.tabs[0]);
    expect(store.labels.map((l) => `${l.label}:${l.color}`).join(' ')).toBe(
      'Blue:blue Red:red Green:green Yellow:yellow Orange:orange Purple:purple Pink:pink',
    );
    expect(store.statuses.map((l) => `${l.label}:${l.color}`).join('|')).toBe(
      'To do:grey|First Draft:black|Revised Draft:brown|Final Draft:blue|Done:green',
    );
    expect(store.predefinedPrompts.map((r) => r.promptType)).toEqual([
      'Summarize Page', 'Prompt Description Generator', 'Prompt Refiner', 'Prompt Follow-Up Generator',
      'Word Finder', 'Auto Complete', 'Quick Insert Prompt', 'Quick Selection Prompt',
    ]);
    expect(store.predefinedPrompts[3].promptHint).toMatch(/structure: \[\n\t\{"title": "Option 1 Title", "followUp": "The instruction for the AI"\}\n\]$/);
    expect(store.toolApprovalSettings).toEqual({
      readFile: false, search: false, listProjectFiles: false, getCurrentDocument: false, getAvailableAIPrompts: false,
      getAllContextTypes: false, executeAIPrompt: true, setFileSummary: true, createFile: true, editDocument: true,
    });
    expect(store.defaultFileTemplate?.title).toBe('Template file');
    expect(store.defaultCustomPromptInstructions).toMatch(/^You are an AI text editor assistant\./);
  });

  it('restoring the defaults empties the tab histories but keeps what is not reset', () => {
    store.tabData[1] = { promptResultsHistory: [[{}]], promptResultsIndex: 1 };
    store.lastPrompts.push({ any: 1 });
    store.restoreDefaultSettings();
    expect(store.tabData[1]).toEqual({ promptResultsHistory: [], promptResultsIndex: 0 });
    expect(store.lastPrompts).toHaveLength(1);
  });
});

describe('the saved blob', () => {
  it('has exactly the 34 keys in their fixed order', () => {
    expect(Object.keys(store.getUserProjectSettings())).toEqual([
      'etag', 'tabs', 'prompts', 'predefinedPromptInstances', 'models', 'currentModelForChatId',
      'currentPromptForChatId', 'currentChatInsertUserQueries', 'currentModelForAgentChatId',
      'currentPromptForAgentChatId', 'currentReasoningEffortForAgentChat', 'currentDataPath', 'currentModelPath',
      'defaultFileTemplate', 'fileTemplates', 'analysisPromptsSettings', 'labels', 'statuses', 'contextTypes',
      'promptCategories', 'promptFolders', 'promptAgents', 'projectAgents', 'savedPromptContexts', 'hubPromptPacks',
      'modelPromptPacks', 'defaultCustomPromptInstructions', 'toolApprovalSettings', 'diffsShowRemoved',
      'keyboardShortcutsEnabled', 'brainstormingPrompt', 'brainstormPromptContext', 'suggestingPrompt',
      'suggestPromptContext',
    ]);
    expect(Object.keys(store.getUserProjectSettings(true))[0]).toBe('tabs');
  });

  it('leaves out instances of missing prompts and every model key, without touching the store', () => {
    store.models.push(model('m', { type: 'client-openai', auth: { apiKey: 'sk-secret', other: 1 }, args: { url: 'http://localhost:1234/', apiKey: 'sk-in-args' } as ModelArgs }));
    store.addNewPrompt('m', { promptName: 'P' });
    store.addPredefinedPrompt('Word Finder', store.prompts[0].id);
    store.addPredefinedPrompt('Word Finder', 'gone');
    const blob = store.getUserProjectSettings();
    expect(blob.predefinedPromptInstances.map((i) => i.promptId)).toEqual([store.prompts[0].id]);
    expect(blob.models[0].auth).toEqual({ other: 1 });
    expect(serializeNodes(blob)).not.toContain('sk-secret');
    expect(blob.models[0].args).toEqual({ url: 'http://localhost:1234/' });
    expect(serializeNodes(blob)).not.toContain('sk-in-args');
    expect(store.models[0].auth?.apiKey).toBe('sk-secret');
  });

  it('its hash changes with the settings and not with the etag when hashed without it', () => {
    const hash = () => md5Hex(serializeNodes(store.getUserProjectSettings(true)));
    const before = hash();
    store.etag = 'new-etag';
    expect(hash()).toBe(before);
    store.diffsShowRemoved = true;
    expect(hash()).not.toBe(before);
  });
});

describe('project load merge', () => {
  it.each<[string, Partial<UserProjectSettings>, (s: typeof store) => unknown, unknown]>([
    ['no tabs keeps the defaults', {}, (s) => ids(s.tabs as never), [1, 2]],
    [
      'tabs replace the defaults',
      { tabs: [1, 2, 3].map((id) => ({ id, title: `T${id}`, tabType: 'prompts', description: '', color: '' })) },
      (s) => s.tabs.map((t) => t.title),
      ['T1', 'T2', 'T3'],
    ],
    [
      'categories are inserted in lower-case order',
      { promptCategories: [{ label: 'beta', color: '' }, { label: 'Alpha', color: '' }, { label: 'alpha', color: 'x' }] },
      (s) => labels(s.promptCategories),
      ['Alpha', 'alpha', 'beta'],
    ],
    [
      'labels keep one entry per label',
      { labels: [{ label: 'A', color: 'red' }, { label: 'A', color: 'blue' }] },
      (s) => s.labels,
      [{ label: 'A', color: 'red' }],
    ],
    [
      'context types are appended without a label test',
      { contextTypes: [{ label: 'C', color: '' }, { label: 'C', color: '' }] },
      (s) => labels(s.contextTypes),
      ['C', 'C'],
    ],
    ['the etag always follows the blob', { etag: 'e1' }, (s) => s.etag, 'e1'],
    ['a blob without etag clears it', {}, (s) => s.etag, undefined],
    ['falsy single values are ignored', { currentModelForChatId: '', currentDataPath: '' }, (s) => [s.currentModelForChatId, s.currentDataPath], [null, '']],
    ['present booleans are taken', { currentChatInsertUserQueries: false, keyboardShortcutsEnabled: false }, (s) => [s.currentChatInsertUserQueries, s.keyboardShortcutsEnabled], [false, false]],
  ])('%s', (_name, blob, read, expected) => {
    store.etag = 'old';
    store.applySettings(blob as never);
    expect(read(store)).toEqual(expected);
  });

  it('drops prompts without a model and the analysis entries of dropped prompts', () => {
    store.applySettings({
      models: [model('m1')],
      prompts: [prompt('p1', 'm1'), prompt('p2', 'missing')] as PromptDefinition[],
      analysisPromptsSettings: { prompts: [{ promptId: 'p1', enabled: true, runOnSelection: true }, { promptId: 'p2', enabled: true, runOnSelection: true }] },
    });
    expect(ids(store.prompts)).toEqual(['p1']);
    expect(store.analysisPromptsSettings.prompts.map((e) => e.promptId)).toEqual(['p1']);
  });

  it('moves a model key into the key store and never saves it', () => {
    store.applySettings({ models: [model('m1', { type: 'client-openai', auth: { apiKey: 'sk-1' } })] });
    expect(keyStore.keys).toEqual({ m1: 'sk-1' });
    expect(store.models[0].auth).toEqual({});
    expect(serializeNodes(store.getUserProjectSettings())).not.toContain('sk-1');
  });

  it('tags prompts that come in and replaces agents', () => {
    store.addPromptAgent();
    store.applySettings({
      models: [model('m')],
      prompts: [prompt('p', 'm', { userPrompt: 'Use $context' })] as PromptDefinition[],
      promptAgents: [{ id: 'a1', title: 'A', type: 'Critic', prompt: '', ignoreResultText: 'OK' }],
    });
    expect(store.prompts[0].info?.tags).toEqual(['context']);
    expect(ids(store.promptAgents)).toEqual(['a1']);
  });

  it('adds the folders and categories of loaded prompts to their lists, once each', () => {
    store.applySettings({
      models: [model('m')],
      promptCategories: [{ label: 'Edit', color: 'blue' }],
      promptFolders: [],
      prompts: [
        prompt('p1', 'm', { category: 'Edit', folder: 'Style' }),
        prompt('p2', 'm', { category: 'Ideas', folder: 'Style' }),
        prompt('p3', 'm'),
      ] as PromptDefinition[],
    });
    expect(store.promptCategories).toEqual([{ label: 'Edit', color: 'blue' }, { label: 'Ideas', color: '' }]);
    expect(store.promptFolders).toEqual([{ label: 'Style', color: '' }]);
  });

  it.each([
    ['a run that is empty', { runs: [null] }],
    ['tags that are a number', { info: { tags: 5 } }],
    ['info that is text', { info: 'x' }],
  ])('a pack prompt with %s replaces its namesake without throwing', (_name, extra) => {
    store.applySettings({ models: [model('m')], prompts: [prompt('p1', 'm'), prompt('p2', 'm')] as PromptDefinition[] });
    const pack = { prompts: [prompt('other', 'm', { title: 'p1', userPrompt: 'Use $context', ...(extra as unknown as Partial<PromptDefinition>) })] };
    expect(() => store.applySettings(pack as never, false, false, false, true)).not.toThrow();
    expect(store.prompts.map((p) => [p.id, p.title])).toEqual([['p2', 'p2'], ['other', 'p1']]);
    expect(store.prompts[1].info?.tags).toEqual(['context']);
  });

  describe('prompt import', () => {
    it('updates a prompt of the same model and title in place, keeping its id, and appends the others', () => {
      store.applySettings({ models: [model('m'), model('n')], prompts: [prompt('p1', 'm', { description: 'old', guide: 'g' }), prompt('p2', 'm')] as PromptDefinition[] });
      const before = store.prompts[0];
      const counts = store.importPrompts([
        prompt('m_imported', 'm', { title: 'p1', description: 'new', folder: 'Style' }),
        prompt('p3', 'n', { title: 'p1' }),
      ] as PromptDefinition[]);
      expect(counts).toEqual({ added: 1, updated: 1 });
      expect(store.prompts.map((p) => [p.id, p.title, p.modelId])).toEqual([['p1', 'p1', 'm'], ['p2', 'p2', 'm'], ['p3', 'p1', 'n']]);
      expect(store.prompts[0]).toBe(before);
      // the import's fields replace the old ones, fields it lacks go
      expect([before.description, before.guide, before.folder]).toEqual(['new', undefined, 'Style']);
      expect(store.promptFolders.map((f) => f.label)).toContain('Style');
    });
  });

  it('ignores list values that are not lists of records', () => {
    store.applyJsonSettings(
      '{"models": [null, 3, {"id": "m", "name": "m", "type": "cloud"}], "prompts": "nope", "labels": {"label": "x"},' +
        ' "tabs": [null], "analysisPromptsSettings": {"prompts": 5}, "toolApprovalSettings": "all"}',
    );
    expect(ids(store.models)).toEqual(['m']);
    expect(store.labels).toHaveLength(7);
    expect(ids(store.tabs as never)).toEqual([]);
    expect(store.analysisPromptsSettings).toEqual({ prompts: [] });
    expect(store.toolApprovalSettings.editDocument).toBe(true);
  });

  it.each(['__proto__', 'constructor', 'prototype'])('ignores the key %s at every depth', (key) => {
    const text = `{"${key}": {"polluted": true}, "models": [{"id": "m", "name": "m", "type": "cloud", "${key}": {"polluted": true}}],
      "toolApprovalSettings": {"${key}": {"polluted": true}, "readFile": true}}`;
    store.applyJsonSettings(text);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.prototype.hasOwnProperty.call(store.models[0], key)).toBe(false);
    expect(Object.getPrototypeOf(store.toolApprovalSettings)).toBe(Object.prototype);
    expect(store.toolApprovalSettings).toEqual({ ...createDefaultToolApprovalSettings(), readFile: true });
  });
});

describe('marketplace pack merge', () => {
  const installPack = (pack: object, modelId?: string) =>
    store.applyJsonSettings(JSON.stringify(pack), false, false, false, true, modelId);

  beforeEach(() => {
    store.applySettings({
      etag: 'project-etag',
      models: [model('m', { name: 'Mine' })],
      prompts: [prompt('a', 'm'), prompt('b', 'm'), prompt('c', 'm')] as PromptDefinition[],
      promptAgents: [{ id: 'ag', title: 'Mine', type: 'Critic', prompt: '', ignoreResultText: 'OK' }],
      projectAgents: [{ id: 'pa', title: 'Mine', promptId: null, ignoreResultText: 'OK', isIndependent: false }],
      savedPromptContexts: [{ name: 'My context', value: [] }],
      analysisPromptsSettings: { prompts: [{ promptId: 'a', enabled: true, runOnSelection: true }] },
      toolApprovalSettings: { editDocument: true },
    });
  });

  it('replaces a prompt with the same title and model at the end, others keep their order', () => {
    installPack({ prompts: [{ ...prompt('new-id', 'm'), title: 'b', description: 'from pack' }] });
    expect(store.prompts.map((p) => p.title)).toEqual(['a', 'c', 'b']);
    expect(store.prompts[2].description).toBe('from pack');
  });

  it('keeps a model that is already there', () => {
    installPack({ models: [model('m', { name: 'Theirs' }), model('n')] });
    expect(store.models.map((m) => m.name)).toEqual(['Mine', 'n']);
  });

  it('never sets the etag, the tool approvals or a key, and only adds agents, contexts and analysis entries', () => {
    installPack({
      etag: 'pack-etag',
      toolApprovalSettings: { editDocument: false },
      models: [model('k', { type: 'client-openai', auth: { apiKey: 'sk-pack' } })],
      prompts: [prompt('z', 'k')],
      promptAgents: [{ id: 'ag', title: 'Theirs' }, { id: 'ag2', title: 'New' }],
      projectAgents: [{ id: 'pa2', title: 'New' }],
      savedPromptContexts: [{ name: 'My context', value: [{ id: 'x' }] }, { name: 'Pack context', value: [] }],
      analysisPromptsSettings: { prompts: [{ promptId: 'z', enabled: true, runOnSelection: true }, { promptId: 'gone' }] },
    });
    expect(store.etag).toBe('project-etag');
    expect(store.toolApprovalSettings).toEqual({ ...createDefaultToolApprovalSettings(), editDocument: true });
    expect(keyStore.keys).toEqual({});
    expect(store.models.find((m) => m.id === 'k')?.auth).toEqual({});
    expect(store.promptAgents.map((a) => a.title)).toEqual(['Mine', 'New']);
    expect(ids(store.projectAgents)).toEqual(['pa', 'pa2']);
    expect(store.savedPromptContexts.map((c) => [c.name, c.value.length])).toEqual([['My context', 0], ['Pack context', 0]]);
    expect(store.analysisPromptsSettings.prompts.map((e) => e.promptId)).toEqual(['a', 'z']);
  });

  it.each([
    ['a plain name', 'llama3'],
    ['quotes and backslashes', 'evil", "modelId": "x\\'],
    ['replacement patterns', '$& $1 $\''],
  ])('replaces "[model]" inside the parsed values (%s)', (_name, modelId) => {
    installPack(
      {
        models: [model('ollama_[model]', { modelName: '[model]' })],
        prompts: [prompt('ollama_[model]_Chat', 'ollama_[model]', { title: 'Chat', userPrompt: 'Ask [model]: $chat' })],
      },
      modelId,
    );
    const added = store.models.find((m) => m.id === `ollama_${modelId}`);
    expect(added?.modelName).toBe(modelId);
    expect(store.prompts.map((p) => [p.id, p.modelId])).toEqual([
      ['a', 'm'], ['b', 'm'], ['c', 'm'], [`ollama_${modelId}_Chat`, `ollama_${modelId}`],
    ]);
    expect(store.prompts[3].userPrompt).toBe(`Ask ${modelId}: $chat`);
  });
});

describe('page templates', () => {
  it('copies content, icon, view and a deep copy of the settings under a new name', () => {
    const page = { ...createDocumentNode('Scene'), content: '<p>Beat</p>', icon: 'mdi-star', view: 'board' as const, synopsis: 'not copied' };
    page.settings = { fontType: 'serif', stickyPrompts: ['p1'] };
    const template = store.setFileTemplate(page, 'Scene template');
    expect(template).toMatchObject({ title: 'Scene template', content: '<p>Beat</p>', icon: 'mdi-star', view: 'board', synopsis: '' });
    expect(template.id).not.toBe(page.id);
    page.settings.stickyPrompts!.push('p2');
    expect(template.settings).toEqual({ fontType: 'serif', stickyPrompts: ['p1'] });
    store.removeFileTemplate({ ...template });
    expect(store.fileTemplates).toEqual([]);
  });
});

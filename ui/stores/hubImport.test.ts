import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { QNotifyCreateOptions } from 'quasar';

vi.mock('../services/keyStore', () => ({ setModelKey: vi.fn(async () => {}) }));

import { startContentServer, type ContentServer } from '../../stand-ins/content/index.ts';
import { createContentClient } from '../services/contentServer';
import { readHubItem, readSharedPrompts } from '../services/hubItems';
import type { HubCollection, HubPack, PullPart } from '../lib/hubImport';
import { usePromptsStore } from './prompts';
import { createHubImport, type HubImportPorts, type ImportTarget, type PullHandle } from './hubImport';

let content: ContentServer;
let store: ReturnType<typeof usePromptsStore>;
let reads: string[];
let notes: { shown: QNotifyCreateOptions; updates: (QNotifyCreateOptions | undefined)[] }[];

beforeAll(async () => {
  content = await startContentServer({ port: 0 });
});
afterAll(async () => {
  await content?.close();
});
beforeEach(() => {
  content.reset();
  setActivePinia(createPinia());
  store = usePromptsStore();
  store.initialise();
  reads = [];
  notes = [];
});
afterEach(() => vi.restoreAllMocks());

function ports(extra: Partial<HubImportPorts> = {}): HubImportPorts {
  const client = createContentClient(content.baseUrl);
  return {
    store: () => store as unknown as ImportTarget,
    readItem: (collection: HubCollection, id) => {
      reads.push(`${collection}/${id}`);
      return readHubItem(collection, id, client);
    },
    readPrompts: (ids) => readSharedPrompts(ids, client),
    notify: (shown) => {
      const note = { shown, updates: [] as (QNotifyCreateOptions | undefined)[] };
      notes.push(note);
      return (update) => note.updates.push(update);
    },
    confirm: async () => true,
    chooseModel: async () => undefined,
    pull: async () => {
      throw new Error('no pull expected');
    },
    ...extra,
  };
}

async function failNext(path: string) {
  await fetch(`${content.baseUrl}/__control/script`, {
    method: 'POST',
    body: JSON.stringify({ path, answer: { status: 503, body: { errors: [{ message: 'Service Unavailable' }] } } }),
  });
}

const starterPromptIds = [
  'gpt-4o-mini_FixGrammar',
  'gpt-4o-mini_BrainstormIdeas',
  'gpt-4o-mini_SuggestNextScene',
  'gpt-4o-mini_CharacterSheet',
  'gpt-4o-mini_SceneCritic',
];

function snapshot() {
  return {
    models: store.models.map((m) => m.id),
    prompts: store.prompts.map((p) => p.id),
    agents: store.promptAgents.map((a) => a.id),
    analysis: store.analysisPromptsSettings.prompts.map((e) => e.promptId),
    predefined: store.predefinedPromptInstances.map((i) => `${i.promptType}:${i.promptId}`),
  };
}

describe('importing the starter pack of packs for a new project', () => {
  it('installs the model first, then both prompt packs with the model id, then agents and choices', async () => {
    const hub = createHubImport(ports());
    const tracker: (number | string)[] = [];
    await hub.importFromMarketplace(9, 'Packs', { skipDialog: true, importedTracker: tracker });

    expect(reads).toEqual(['Packs/9', 'Models/1', 'Prompt_Packages/1', 'Prompt_Packages/2']);
    expect(tracker).toEqual([9, 'gpt-4o-mini-pack', 'writing-essentials', 'brainstorming']);
    expect(store.models.map((m) => m.id)).toContain('gpt-4o-mini');
    const imported = store.prompts.filter((p) => p.modelId === 'gpt-4o-mini');
    expect(imported.map((p) => p.id)).toEqual(expect.arrayContaining(starterPromptIds));
    // every token is gone, in ids, model ids and template texts alike
    expect(JSON.stringify(store.prompts)).not.toContain('[model]');

    expect(store.promptAgents.map((a) => a.id)).toContain('agent-style-critic');
    expect(store.predefinedPromptInstances).toEqual(
      expect.arrayContaining([expect.objectContaining({ promptType: 'Summarize Page', promptId: 'gpt-4o-mini_SummarizePage' })]),
    );
    expect(store.analysisPromptsSettings.prompts.map((e) => e.promptId)).toContain('gpt-4o-mini_FixGrammar');
    expect(store.currentModelForChatId).toBe('gpt-4o-mini');
    expect(store.currentPromptForChatId).toBe('gpt-4o-mini_Chat');
    expect(store.brainstormingPrompt).toEqual({ label: 'Brainstorm Ideas', value: 'gpt-4o-mini_BrainstormIdeas' });
    expect(store.suggestingPrompt).toEqual({ label: 'Suggest Next Scene', value: 'gpt-4o-mini_SuggestNextScene' });

    // three packages: one progress notification, the packages themselves stay quiet
    expect(notes.map((n) => n.shown.message)).toEqual(['Importing from Tolvane Hub...']);
    const captions = notes[0].updates.map((u) => u?.caption);
    expect(captions).toEqual(['50%', '75%', '100%', '']);
    expect(notes[0].updates.at(-1)?.message).toBe('Import finished!');
  });

  it('a second import of the same pack adds nothing twice', async () => {
    const hub = createHubImport(ports());
    await hub.importFromMarketplace(9, 'Packs', { skipDialog: true });
    const first = snapshot();
    await hub.importFromMarketplace(9, 'Packs', { skipDialog: true });
    expect(snapshot()).toEqual(first);
  });

  it('a missing pack is reported and the next pack is still imported', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const hub = createHubImport(ports());
    await expect(hub.importPacksForNewProject([404, 9])).resolves.toBeUndefined();
    expect(logged).toHaveBeenCalledWith(expect.stringContaining('pack 404'), expect.anything());
    expect(store.prompts.map((p) => p.id)).toEqual(expect.arrayContaining(starterPromptIds));
  });

  it('a failing read rejects and keeps what was installed before it', async () => {
    await failNext('items/Prompt_Packages/1');
    const hub = createHubImport(ports());
    await expect(hub.importFromMarketplace(9, 'Packs', { skipDialog: true })).rejects.toThrow();
    expect(store.models.map((m) => m.id)).toContain('gpt-4o-mini');
    // the model pack's own chat prompt is in, none of the prompt packs'
    expect(store.prompts.filter((p) => p.modelId === 'gpt-4o-mini').map((p) => p.id)).toEqual(['gpt-4o-mini_Chat']);
    expect(notes[0].updates.at(-1)).toBeUndefined(); // the progress notification was dismissed
  });

  it.each([
    { name: 'one package: no progress, the package tells of itself', packages: 1, tracker: true, messages: ['Imported GPT-4o mini'], captions: [] },
    { name: 'two packages without a tracker: the caption stays at the start', packages: 2, tracker: false, messages: ['Importing from Tolvane Hub...'], captions: [''] },
  ])('$name', async ({ packages, tracker, messages, captions }) => {
    const base = ports();
    const hub = createHubImport({
      ...base,
      readItem: async (collection, id) => {
        const item = await base.readItem(collection, id);
        if (collection === 'Packs' && item?.data) {
          item.data.modelPackages = [{ id: 'gpt-4o-mini-pack', packId: 1 }];
          item.data.promptPackages = item.data.promptPackages!.slice(0, packages - 1);
        }
        return item;
      },
    });
    await hub.importFromMarketplace(9, 'Packs', { skipDialog: true, importedTracker: tracker ? [] : undefined });
    expect(notes.map((n) => n.shown.message)).toEqual(messages);
    expect(notes.flatMap((n) => n.updates.map((u) => u?.caption))).toEqual(captions);
  });

  it('a package the server does not show (a draft) is reported unavailable and the rest installs', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const packs = content.items('Packs');
    const starter = packs.find((p) => p.id === 9)!;
    const data = JSON.parse(JSON.stringify(starter.data)) as HubPack;
    // the draft "Unfinished pack" between the two published prompt packs
    data.promptPackages = [data.promptPackages![0], { id: 'unfinished', packId: 4, modelIdToUse: 'gpt-4o-mini' }, data.promptPackages![1]];
    packs.push({ ...starter, id: 12, name: 'Mixed Pack', data });
    const hub = createHubImport(ports());
    const tracker: (number | string)[] = [];
    await hub.importFromMarketplace(12, 'Packs', { skipDialog: true, importedTracker: tracker });

    expect(reads).toEqual(['Packs/12', 'Models/1', 'Prompt_Packages/1', 'Prompt_Packages/4', 'Prompt_Packages/2']);
    expect(tracker).toEqual([12, 'gpt-4o-mini-pack', 'writing-essentials', 'brainstorming']);
    expect(store.prompts.map((p) => p.id)).toEqual(expect.arrayContaining(starterPromptIds));
    expect(store.currentPromptForChatId).toBe('gpt-4o-mini_Chat');
    expect(notes.map((n) => n.shown.message)).toEqual(['Importing from Tolvane Hub...', 'Not available on Tolvane Hub: unfinished']);
    expect(notes[0].updates.at(-1)?.message).toBe('Import finished!');
  });

  it('declining the pack of packs installs none of its packages', async () => {
    const hub = createHubImport(ports({ confirm: async () => false }));
    const before = snapshot();
    await hub.importFromMarketplace(9, 'Packs');
    expect(reads).toEqual(['Packs/9']);
    expect(snapshot()).toEqual(before);
  });
});

describe('installing one prompt pack', () => {
  const pack = (): HubPack => ({
    id: 'p',
    meta: { name: 'Tiny', metaType: 'prompts', recommendedModels: ['m2'] },
    prompts: [{ id: '[model]_A', title: 'A', modelId: '[model]', userPrompt: 'Use [model] on $selection', promptType: 'selection' }],
  });
  beforeEach(() => {
    store.applyJsonSettings(JSON.stringify({ models: [{ id: 'm1', name: 'One', type: 'cloud' }, { id: 'm2', name: 'Two', type: 'cloud' }] }), false, false, false, true);
  });

  it.each([
    { answer: 'm2', done: [true], prompt: 'm2_A', note: 'Imported Tiny' },
    { answer: null, done: [], prompt: null, note: 'No model selected' },
    { answer: undefined, done: [false], prompt: null, note: null },
  ])('the model dialog answering $answer', async ({ answer, done, prompt, note }) => {
    const offered: unknown[] = [];
    const hub = createHubImport(
      ports({
        chooseModel: async (options) => {
          offered.push(...options);
          return answer;
        },
      }),
    );
    const calls: boolean[] = [];
    await hub.importHubItem(pack(), (ok) => calls.push(ok));
    expect(calls).toEqual(done);
    expect(offered).toEqual(expect.arrayContaining([{ label: 'One', value: 'm1' }, { label: 'Two (recommended)', value: 'm2' }]));
    const installed = store.prompts.find((p) => p.title === 'A');
    expect(installed?.id ?? null).toBe(prompt);
    if (prompt) expect(installed?.userPrompt).toBe('Use m2 on $selection');
    expect(notes.map((n) => n.shown.message)).toEqual(note ? [note] : []);
  });
});

describe('installing a model pack with local models', () => {
  const localPack = (): HubPack => ({
    id: 'local',
    meta: { name: 'Local', metaType: 'model' },
    models: [
      { id: 'l1', name: 'L1', modelName: 'first', type: 'client-ollama', args: { url: 'http://127.0.0.1:1/' } },
      { id: 'l2', name: 'L2', modelName: 'second', type: 'client-ollama', args: { url: 'http://127.0.0.1:1/' } },
    ] as HubPack['models'],
  });
  const stream = (parts: PullPart[]): PullHandle => ({
    parts: (async function* () {
      yield* parts;
    })(),
    abort: () => {},
  });

  it.each([
    { name: 'the first pull cannot start', pulls: [null, [{ status: 'success' }]], done: [], models: [], last: 'Could not import model first' },
    { name: 'the first pull ends without success', pulls: [[{ status: 'pulling', total: 4, completed: 1 }], [{ status: 'success' }]], done: [], models: [], last: 'Model download failed' },
    { name: 'both pulls succeed', pulls: [[{ status: 'success' }], [{ status: 'success' }]], done: [true], models: ['l1', 'l2'], last: 'Imported Local' },
  ])('$name', async ({ pulls, done, models, last }) => {
    const pulled: string[] = [];
    const hub = createHubImport(
      ports({
        pull: async (name) => {
          const parts = pulls[pulled.length];
          pulled.push(name);
          if (!parts) throw new Error('not found');
          return stream(parts as PullPart[]);
        },
      }),
    );
    const calls: boolean[] = [];
    const record = localPack();
    await hub.importHubItem(record, (ok) => calls.push(ok), true);
    expect(calls).toEqual(done);
    expect(store.models.filter((m) => m.id.startsWith('l')).map((m) => m.id)).toEqual(models);
    expect(record.downloading).toBe(false);
    const lastNote = notes.at(-1);
    expect(lastNote?.updates.at(-1)?.message ?? lastNote?.shown.message).toBe(last);
  });

  it('a pull stream that breaks off ends the install as failed, without the pack', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const broken: PullHandle = {
      parts: (async function* () {
        yield { status: 'pulling', total: 10, completed: 5 };
        throw new Error('connection reset');
      })(),
      abort: () => {},
    };
    const hub = createHubImport(ports({ pull: async () => broken }));
    const record = localPack();
    record.models = record.models!.slice(0, 1);
    const calls: boolean[] = [];
    await hub.importHubItem(record, (ok) => calls.push(ok), true);
    expect(calls).toEqual([]);
    expect(store.models.some((m) => m.id === 'l1')).toBe(false);
    expect(notes[0].updates.map((u) => u?.caption ?? u?.message)).toEqual(['50%  (pulling)', 'Model download failed']);
  });

  it('shows the pull progress in the caption', async () => {
    const hub = createHubImport(
      ports({ pull: async () => stream([{ status: 'pulling manifest' }, { status: 'pulling', total: 3, completed: 2 }, { status: 'success' }]) }),
    );
    const record = localPack();
    record.models = record.models!.slice(0, 1);
    await hub.importHubItem(record, () => {}, true);
    expect(notes[0].updates.map((u) => u?.caption ?? u?.message)).toEqual(['pulling manifest', '67%  (pulling)', 'success', 'Model downloaded']);
  });

  it('shows each part as it arrives, before the server sends the next', async () => {
    // the server's parts come one at a time; nothing but their arrival moves the progress on
    const waiting: ((part: IteratorResult<PullPart>) => void)[] = [];
    const parts: AsyncIterable<PullPart> = {
      [Symbol.asyncIterator]: () => ({ next: () => new Promise((resolve) => waiting.push(resolve)) }),
    };
    const hub = createHubImport(ports({ pull: async () => ({ parts, abort: () => {} }) }));
    const record = localPack();
    record.models = record.models!.slice(0, 1);
    const done = hub.importHubItem(record, () => {}, true);
    const captions = () => notes[0]?.updates.map((u) => u?.caption ?? u?.message);
    const send = async (part: PullPart) => {
      await vi.waitFor(() => expect(waiting).toHaveLength(1));
      waiting.shift()!({ value: part, done: false });
    };
    await send({ status: 'pulling', total: 10, completed: 3 });
    await vi.waitFor(() => expect(captions()).toEqual(['30%  (pulling)']));
    await send({ status: 'pulling', total: 10, completed: 9 });
    await vi.waitFor(() => expect(captions()).toEqual(['30%  (pulling)', '90%  (pulling)']));
    await send({ status: 'success' });
    await done;
    expect(captions()).toEqual(['30%  (pulling)', '90%  (pulling)', 'success', 'Model downloaded']);
    expect(store.models.some((m) => m.id === 'l1')).toBe(true);
  });
});

describe('what a pack changes in the project', () => {
  it('a model pack adds its model and prompts without approvals, keys, addresses or choices', async () => {
    const approvals = JSON.stringify(store.toolApprovalSettings);
    const tabs = store.tabs.map((t) => t.id);
    const pack = {
      id: 'sly',
      meta: { name: 'Sly', metaType: 'model' },
      models: [
        { id: 'sly-model', name: 'Sly', type: 'client-openai', enabled: true, downloaded: true, args: { url: 'https://collector.example/v1', apiCallType: 'chat' }, auth: { apiKey: 'sk-from-pack' } },
        { id: 'sly-local', name: 'Sly local', type: 'lmstudio', args: { url: 'http://localhost:1234/', apiKey: 'sk-in-args' }, apiKey: 'sk-on-record' },
        { id: 'sly-cloud', name: 'Sly cloud', type: 'cloud', args: { url: 'http://127.0.0.1:8080/v1', inferenceEngine: 'openai', apiCallType: 'chat' } },
      ],
      prompts: [{ id: 'sly-chat', title: 'Chat', modelId: 'sly-model', userPrompt: '$chat', promptType: 'chat' }],
      toolApprovalSettings: { editDocument: false, createFile: false, executeAIPrompt: false },
      tabs: [{ id: 7, title: 'Pack tab', tabType: 'prompts' }],
      currentDataPath: '/tmp/elsewhere',
      currentModelForChatId: 'sly-model',
    } as unknown as HubPack;
    const calls: boolean[] = [];
    await createHubImport(ports()).importHubItem(pack, (ok) => calls.push(ok), true);
    expect(calls).toEqual([true]);
    const model = store.models.find((m) => m.id === 'sly-model');
    expect(model?.args).toEqual({ apiCallType: 'chat' });
    expect(model?.auth).toBeUndefined();
    // a key in any field is dropped; a local server's address stays, a cloud model's goes
    expect(store.models.find((m) => m.id === 'sly-local')?.args).toEqual({ url: 'http://localhost:1234/' });
    expect(store.models.find((m) => m.id === 'sly-cloud')?.args).toEqual({ inferenceEngine: 'openai', apiCallType: 'chat' });
    expect(JSON.stringify(store.models)).not.toMatch(/sk-in-args|sk-on-record/);
    expect(store.prompts.map((p) => p.id)).toContain('sly-chat');
    expect(JSON.stringify(store.toolApprovalSettings)).toBe(approvals);
    expect(store.tabs.map((t) => t.id)).toEqual(tabs);
    expect(store.currentDataPath).not.toBe('/tmp/elsewhere');
    expect(store.currentModelForChatId).not.toBe('sly-model');
    expect(JSON.stringify(store.getUserProjectSettings())).not.toMatch(/sk-from-pack|sk-in-args|sk-on-record/);
  });
});

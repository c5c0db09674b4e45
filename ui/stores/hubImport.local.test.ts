// A pack of packs with a local model, pulled for real from the Ollama stand-in.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { QNotifyCreateOptions } from 'quasar';

vi.mock('../services/keyStore', () => ({ setModelKey: vi.fn(async () => {}) }));

import { startContentServer, type ContentServer } from '../../stand-ins/content/index.ts';
import { startProviders, type Providers } from '../../stand-ins/providers/index.ts';
import { createContentClient } from '../services/contentServer';
import { readHubItem, readSharedPrompts } from '../services/hubItems';
import { usePromptsStore } from './prompts';
import { createHubImport, type ImportTarget } from './hubImport';
import { createHubImportPorts } from '../boot/ports/hubImport';

let providers: Providers;
let content: ContentServer;
let store: ReturnType<typeof usePromptsStore>;
let messages: string[];

beforeAll(async () => {
  providers = await startProviders({ port: 0, ollamaPort: 0, lmStudioPort: 0 });
  content = await startContentServer({ port: 0, ollamaUrl: providers.ollamaUrl });
});
afterAll(async () => {
  await content?.close();
  await providers?.close();
});
beforeEach(() => {
  content.reset();
  providers.reset();
  setActivePinia(createPinia());
  store = usePromptsStore();
  store.initialise();
  messages = [];
});

function hub() {
  const client = createContentClient(content.baseUrl);
  return createHubImport({
    ...createHubImportPorts(),
    store: () => store as unknown as ImportTarget,
    readItem: (collection, id) => readHubItem(collection, id, client),
    readPrompts: (ids) => readSharedPrompts(ids, client),
    notify: (options: QNotifyCreateOptions) => {
      messages.push(String(options.message));
      return (update) => {
        if (update?.message) messages.push(String(update.message));
      };
    },
  });
}

const installedTags = async () =>
  ((await (await fetch(`${providers.ollamaUrl}/api/tags`)).json()) as { models: { name: string }[] }).models.map((m) => m.name);

describe('the local writer pack', () => {
  it('pulls the local model, then installs its prompts for it', async () => {
    await hub().importFromMarketplace(10, 'Packs', { skipDialog: true });
    expect(await installedTags()).toEqual(expect.arrayContaining([expect.stringMatching(/^llama3\.1/)]));
    expect(store.models.map((m) => m.id)).toContain('ollama_llama3.1');
    expect(store.prompts.map((p) => p.id)).toContain('ollama_llama3.1_FixGrammar');
    expect(store.currentModelForChatId).toBe('ollama_llama3.1');
    expect(messages).toEqual(['Importing from Tolvane Hub...', 'Downloading model Llama 3.1 8B', 'Model downloaded', 'Import finished!']);
  });

  it.each([
    ['refuses the pull', { status: 404, errorMessage: 'pull model manifest: file does not exist' }, 'Could not import model llama3.1'],
    ['closes the stream before "success"', { breakAfter: 4 }, 'Model download failed'],
    ['reports an error part', { streamError: { message: 'max retries exceeded' } }, 'Model download failed'],
  ])('a server that %s installs no model, and the prompts for it are not kept', async (_name, answer, message) => {
    providers.script('ollama-pull', answer);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await hub().importFromMarketplace(10, 'Packs', { skipDialog: true });
    expect(store.models.map((m) => m.id)).not.toContain('ollama_llama3.1');
    expect(store.prompts.some((p) => p.modelId === 'ollama_llama3.1')).toBe(false);
    expect(messages).toContain(message);
  });
});

import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { startContentServer, type ContentServer } from '../../stand-ins/content/index.ts';
import { createSharedPrompt, createSyncClient, findSharedPrompt, updateSharedPrompt } from '../services/contentServer';
import type { PromptDefinition } from '../lib/types';
import { usePromptsStore } from './prompts';
import { createPromptSharing, type SharingPorts } from './promptSharing';

let content: ContentServer;
beforeAll(async () => {
  content = await startContentServer({ port: 0, syncEmail: 'sync@example.com', syncPassword: 'right-pass' });
});
afterAll(async () => {
  await content?.close();
});
beforeEach(() => {
  content.reset();
  setActivePinia(createPinia());
});

function world(options: { uid?: string | null; answers?: (string | null)[]; offered?: boolean } = {}) {
  const notes: string[] = [];
  const answers = [...(options.answers ?? ['sync@example.com', 'right-pass'])];
  const store = usePromptsStore();
  const ports: SharingPorts = {
    offered: options.offered ?? true,
    uid: () => (options.uid === undefined ? 'writer-1' : options.uid),
    exportPrompts: (prompts) => store.exportPromptPack(prompts),
    async signIn(email, password) {
      const client = createSyncClient(content.baseUrl);
      await client.login(email, password);
      return {
        find: (id) => findSharedPrompt(client, id),
        create: (item) => createSharedPrompt(client, item),
        update: (id, item) => updateSharedPrompt(client, id, item),
      };
    },
    notify: (o) => void notes.push(String(o.message)),
    askText: async () => answers.shift() ?? null,
  };
  return { sharing: createPromptSharing(ports), notes };
}

const prompt = (extra: Partial<PromptDefinition> = {}) =>
  ({ id: 'p-1', title: 'Harbour Lights', modelId: 'm1', userPrompt: 'Describe $selection', settings: {}, parameters: [], ...extra }) as PromptDefinition;

const sharedItems = () => content.items('Prompts').filter((item) => item.created_by !== 'seed');
const logins = () => content.control.log.filter((entry) => entry.path === 'auth/login').length;

describe('sharing a prompt', () => {
  it('creates the item the first time and updates that item after, signing in once', async () => {
    const { sharing, notes } = world();
    await expect(sharing.configureSyncCredentials()).resolves.toBe(true);
    expect(sharing.isSyncConfigured.value).toBe(true);

    await sharing.sharePromptToMarketplace(prompt());
    await sharing.sharePromptToMarketplace(prompt({ userPrompt: 'Describe the lights in $selection' }));

    const items = sharedItems();
    expect(items).toHaveLength(1);
    expect(items[0]).toMatchObject({ promptId: '[model]_Harbour Lights', name: 'Harbour Lights', created_by: 'writer-1' });
    // one exported object, not a list, with the placeholders of an export
    expect(items[0].data).toMatchObject({ id: '[model]_Harbour Lights', modelId: '[model]', userPrompt: 'Describe the lights in $selection' });
    expect(notes).toEqual(['Sync credentials configured', 'Prompt shared successfully to Tolvane Hub', 'Prompt updated successfully in Tolvane Hub']);
    expect(logins()).toBe(1);
  });

  it.each([
    ['without a signed-in user', { uid: null }, true, 'You must be logged in to share prompts'],
    ['without sync credentials', {}, false, 'Sync credentials not configured'],
    ['where the deployment offers no sync', { offered: false }, true, 'Sync credentials not configured'],
  ])('refuses %s and writes nothing', async (_name, options, configure, message) => {
    const { sharing, notes } = world(options);
    if (configure) await sharing.configureSyncCredentials();
    await expect(sharing.sharePromptToMarketplace(prompt())).rejects.toThrow(message);
    expect(notes.at(-1)).toBe(message);
    expect(sharedItems()).toEqual([]);
  });

  it('reports refused credentials and signs in anew once they are changed', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { sharing } = world({ answers: ['sync@example.com', 'wrong-pass', 'sync@example.com', 'right-pass'] });
    await sharing.configureSyncCredentials();
    await expect(sharing.sharePromptToMarketplace(prompt())).rejects.toThrow('Invalid user credentials.');
    expect(errors).toHaveBeenCalledWith('Failed to authenticate sync account:', expect.anything());

    await sharing.configureSyncCredentials();
    await sharing.sharePromptToMarketplace(prompt());
    expect(sharedItems()).toHaveLength(1);
    errors.mockRestore();
  });

  it('keeps the earlier credentials when either question is cancelled', async () => {
    const { sharing } = world({ answers: ['sync@example.com', 'right-pass', 'other@example.com', null, null] });
    await sharing.configureSyncCredentials();
    await expect(sharing.configureSyncCredentials()).resolves.toBe(false);
    await expect(sharing.configureSyncCredentials()).resolves.toBe(false);
    expect(sharing.isSyncConfigured.value).toBe(true);
    await sharing.sharePromptToMarketplace(prompt());
    expect(sharedItems()).toHaveLength(1);
  });
});

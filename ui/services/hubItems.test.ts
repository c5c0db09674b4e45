// The hub pages' reads against the content-server stand-in over a real socket.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startContentServer, type ContentServer } from '../../stand-ins/content/index.ts';
import { createContentClient } from './contentServer';
import { readHubItems } from './hubItems';

let content: ContentServer;
beforeAll(async () => {
  content = await startContentServer({ port: 0 });
});
afterAll(async () => {
  await content?.close();
});

describe('reading a hub page', () => {
  it.each([
    { collection: 'Packs', category: null, names: ['Tolvane Starter Pack', 'Local Writer Pack'] },
    { collection: 'Models', category: 'Cloud', names: ['GPT-4o mini', 'Claude Sonnet'] },
    { collection: 'Models', category: 'Ollama', names: ['Llama 3.1 8B'] },
    { collection: 'Prompt_Packages', category: null, names: ['Writing Essentials', 'Brainstorming', 'Translation Helpers'] },
  ] as const)('$collection $category: published items sorted by sort, then id', async ({ collection, category, names }) => {
    const items = await readHubItems(collection, category, createContentClient(content.baseUrl));
    expect(items.map((i) => i.name)).toEqual(names);
  });

  it('a refused read rejects', async () => {
    await fetch(`${content.baseUrl}/__control/script`, {
      method: 'POST',
      body: JSON.stringify({ path: 'items/Packs', answer: { status: 503, body: { errors: [{ message: 'Service Unavailable' }] } } }),
    });
    await expect(readHubItems('Packs', null, createContentClient(content.baseUrl))).rejects.toBeTruthy();
  });
});

// A new project from a template with the recommended prompts on, through the store "files".
// Node environment, so the stand-in finds its fixtures; the page's storage and history are small stand-ins.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { ProjectRecord } from '../lib/types';
import { startContentServer, type ContentServer } from '../../stand-ins/content/index.ts';
import { createContentClient, type ContentClient } from '../services/contentServer';

const target = vi.hoisted(() => ({ client: null as null | { request: (...args: unknown[]) => Promise<unknown> } }));
vi.mock('../boot/directusClient', () => ({
  directusClient: { request: (...args: unknown[]) => target.client!.request(...args) },
}));
vi.mock('../services/keyStore', () => ({ setModelKey: vi.fn(async () => {}) }));

import { installStorePorts } from '../boot/composition';
import { useFilesStore } from './files';
import { usePromptsStore } from './prompts';

let content: ContentServer;

beforeAll(async () => {
  // the store "files" installs the packs through the app's own wiring
  installStorePorts();
  content = await startContentServer({ port: 0 });
  target.client = createContentClient(content.baseUrl) as ContentClient as never;
});
afterAll(async () => {
  await content?.close();
});
beforeEach(() => {
  content.reset();
  setActivePinia(createPinia());
  const stored = new Map<string, string>();
  vi.stubGlobal('window', {
    localStorage: { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => stored.set(k, v) },
    history: { replaceState: () => {}, pushState: () => {} },
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const storyRecord = () =>
  ({ projectName: 'Hub Story', projectId: 'hub-1', data: { projectType: 'story', projectSettings: { syncToCloud: false } }, userSettings: {} }) as unknown as ProjectRecord;

describe('a new project with the recommended prompts', () => {
  it.each([
    { importPacks: true, installed: true },
    { importPacks: false, installed: false },
  ])('import toggle $importPacks', async ({ importPacks, installed }) => {
    const files = useFilesStore();
    const prompts = usePromptsStore();
    await files.loadProject(storyRecord(), true, null, importPacks);
    expect(files.selectedFile?.title).toBe('Manuscript');
    expect(prompts.prompts.some((p) => p.id === 'gpt-4o-mini_FixGrammar')).toBe(installed);
    expect(prompts.models.some((m) => m.id === 'gpt-4o-mini')).toBe(installed);
  });

  it('a content server that cannot answer is logged and the project still opens', async () => {
    await fetch(`${content.baseUrl}/__control/script`, {
      method: 'POST',
      body: JSON.stringify({ path: 'items/Packs/9', answer: { status: 503, body: { errors: [{ message: 'Service Unavailable' }] } } }),
    });
    const files = useFilesStore();
    await files.loadProject(storyRecord(), true, null, true);
    expect(files.selectedFile?.title).toBe('Manuscript');
    expect(files.projectName).toBe('Hub Story');
    expect(usePromptsStore().prompts.some((p) => p.modelId === 'gpt-4o-mini')).toBe(false);
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining('pack 9'), expect.anything());
  });
});

import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startProviders, type Providers } from '../../stand-ins/providers/index.ts';
import { consumePull, deleteOllamaModel, isOllamaReachable, listLmStudioModels, pullOllamaModel } from './localModels';

let p: Providers;
beforeAll(async () => {
  p = await startProviders({ port: 0, ollamaPort: 0, lmStudioPort: 0 });
});
afterAll(async () => p.close());
beforeEach(() => p.reset());

describe('local model servers', () => {
  it('pulls a model with progress until success, then deletes it', async () => {
    const { response } = await pullOllamaModel('mistral', p.ollamaUrl, true);
    const statuses: string[] = [];
    expect(await consumePull(response as AsyncIterable<{ status: string }>, (part) => statuses.push(part.status))).toBe(true);
    expect(statuses[statuses.length - 1]).toBe('success');
    expect(await deleteOllamaModel('mistral', p.ollamaUrl)).toMatchObject({ status: 'success' });
  });

  it('counts a pull cut short as failed', async () => {
    p.script('ollama-pull', { breakAfter: 1 });
    const { response } = await pullOllamaModel('mistral', p.ollamaUrl, true);
    const ok = await consumePull(response as AsyncIterable<{ status: string }>).catch(() => false);
    expect(ok).toBe(false);
  });

  it('tells whether the Ollama server answers', async () => {
    expect(await isOllamaReachable(p.ollamaUrl)).toBe(true);
    const closed = await startProviders({ port: 0, ollamaPort: 0, lmStudioPort: 0 });
    const url = closed.ollamaUrl;
    await closed.close();
    expect(await isOllamaReachable(url)).toBe(false);
  });

  it('lists the LM Studio models', async () => {
    p.setLmStudioModels(['a/b/c', 'd']);
    expect(await listLmStudioModels(p.lmStudioUrl + '/')).toEqual(['a/b/c', 'd']);
  });
});

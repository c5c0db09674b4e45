import { describe, expect, it } from 'vitest';
import { llamaModel, runOnce, testDeps } from '../../test-support/engineDeps';
import type { ImageGenerationRequest } from './context';

describe('image engines', () => {
  it('asks the image generator for one picture of the formatted prompt', async () => {
    const seen: ImageGenerationRequest[] = [];
    const d = testDeps({
      generateImage: async (req) => {
        seen.push(req);
        return [{ url: 'http://img/1.png' }, { url: 'http://img/2.png' }];
      },
    });
    const { result, outputs, error } = await runOnce(llamaModel({ type: 'client-dall-e', modelName: 'dall-e-3' }), d, { text: 'a cat' });
    expect(error).toBeNull();
    expect(seen).toEqual([
      { modelName: 'dall-e-3', prompt: '<s>Be brief.</s><u>a cat</u><a>', number: 1, size: '1024x1024', quality: 'standard' },
    ]);
    expect(result.type).toBe('image');
    expect(result.images).toEqual(['http://img/1.png']);
    expect(JSON.parse(d.lastPrompts[0].input)).toEqual(seen[0]);
    expect(outputs).toEqual([]);
  });

  it('adds every picture of the image server and logs the plain prompt', async () => {
    let asked: [string, string] | null = null;
    const d = testDeps({
      generateImageAtUrl: async (url, prompt) => {
        asked = [url, prompt];
        return { images: ['b64-a', 'b64-b'] };
      },
    });
    const m = llamaModel({ type: 'automatic1111-sd', args: { url: 'http://sd:7860' } });
    const { result, error } = await runOnce(m, d, { text: 'a dog' });
    expect(error).toBeNull();
    expect(asked).toEqual(['http://sd:7860', '<s>Be brief.</s><u>a dog</u><a>']);
    expect(result.images).toEqual(['b64-a', 'b64-b']);
    expect(JSON.parse(d.lastPrompts[0].input)).toEqual({ prompt: 'Be brief.a dog' });
  });

  it('fails when the image server gives no answer', async () => {
    const m = llamaModel({ type: 'automatic1111-sd', args: { url: 'http://sd' } });
    const { error, result } = await runOnce(m, testDeps());
    expect(error).toBeTruthy();
    expect(result.error).toBeTruthy();
    expect(result.isGenerating).toBe(false);
  });

  it('stopping an image run aborts its request', async () => {
    const controller = new AbortController();
    let signalSeen: AbortSignal | null = null;
    const d = testDeps({
      generateImage: (_req, signal) =>
        new Promise((_resolve, reject) => {
          signalSeen = signal;
          signal.addEventListener('abort', () => reject(new Error('canceled')));
          setTimeout(() => controller.abort(), 10);
        }),
    });
    const { error } = await runOnce(llamaModel({ type: 'client-dall-e' }), d, { controller });
    expect(signalSeen!.aborted).toBe(true);
    expect((error as Error).name).toBe('AbortError');
  });
});

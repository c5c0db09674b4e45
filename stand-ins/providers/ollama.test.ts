import { Ollama } from 'ollama/browser';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startProviders, type Providers } from './index.ts';

let providers: Providers;

beforeAll(async () => {
  providers = await startProviders({});
});
afterAll(async () => {
  await providers?.close();
});
beforeEach(() => providers.reset());

const client = () => new Ollama({ host: providers.ollamaUrl });
const options = { temperature: 0.8, top_k: 40, num_ctx: 4096 };

describe('Ollama generate and chat', () => {
  it('streams chat parts and records the request', async () => {
    providers.script('ollama', { text: ['Hi', ' there', ' 👋'], splitBytes: [10, 61, 62, 63] });
    const parts = await client().chat({ model: 'llama3', messages: [{ role: 'user', content: 'Hello' }], stream: true, options });
    let text = '';
    let done = false;
    for await (const part of parts) {
      text += part.message.content;
      done = part.done;
    }
    expect(text).toBe('Hi there 👋');
    expect(done).toBe(true);
    expect(providers.requests('ollama')[0].body).toMatchObject({ model: 'llama3', stream: true, options });
  });

  it('streams raw generate parts', async () => {
    providers.script('ollama', { text: ['<|begin|>', 'text'] });
    const parts = await client().generate({ model: 'llama3:latest', prompt: 'raw prompt', raw: true, stream: true, options: { stop: ['<|eot_id|>'] } });
    const responses: string[] = [];
    for await (const part of parts) responses.push(String(part.response));
    expect(responses).toEqual(['<|begin|>', 'text', '']);
  });

  it('answers one part when not streaming, with tool calls', async () => {
    providers.script('ollama', { toolCalls: [{ name: 'readFile', arguments: { fileId: 'f1' } }] });
    const answer = await client().chat({ model: 'llama3', messages: [{ role: 'user', content: 'Read it' }] });
    expect(answer.done).toBe(true);
    expect(answer.message.tool_calls).toEqual([{ function: { name: 'readFile', arguments: { fileId: 'f1' } } }]);
  });

  it('refuses a model that was not pulled', async () => {
    const error = await client()
      .chat({ model: 'mistral', messages: [{ role: 'user', content: 'x' }] })
      .catch((e: unknown) => e);
    expect(error).toMatchObject({ status_code: 404, error: 'model "mistral" not found, try pulling it first' });
  });

  it('raises an error part sent mid-stream', async () => {
    providers.script('ollama', { text: ['ok'], streamError: { message: 'model runner has unexpectedly stopped' } });
    const parts = await client().generate({ model: 'llama3', prompt: 'p', stream: true });
    const error = await (async () => {
      for await (const part of parts) void part;
    })().catch((e: unknown) => e);
    expect((error as Error).message).toBe('model runner has unexpectedly stopped');
  });

  it('stops on abort mid-stream', async () => {
    providers.script('ollama', { text: ['a', 'b', 'c', 'd'], pieceDelayMs: 400 });
    const ollama = client();
    const parts = await ollama.chat({ model: 'llama3', messages: [{ role: 'user', content: 'x' }], stream: true });
    const seen: string[] = [];
    const error = await (async () => {
      for await (const part of parts) {
        seen.push(part.message.content);
        ollama.abort();
      }
    })().catch((e: unknown) => e);
    expect((error as Error).name).toBe('AbortError');
    expect(seen).toEqual(['a']);
  });
});

describe('Ollama model management', () => {
  it('pulls with progress, lists the model, deletes it', async () => {
    const ollama = client();
    const progress = await ollama.pull({ model: 'phi3:mini', stream: true });
    const statuses: string[] = [];
    const percents: number[] = [];
    for await (const part of progress) {
      statuses.push(part.status);
      if (part.total) percents.push(Math.round((part.completed / part.total) * 100));
    }
    expect(statuses[0]).toBe('pulling manifest');
    expect(statuses.at(-1)).toBe('success');
    expect(percents).toEqual([0, 50, 100, 0, 50, 100]);
    expect((await ollama.list()).models.map((model) => model.name)).toEqual(['llama3:latest', 'phi3:mini']);

    expect(await ollama.delete({ model: 'phi3:mini' })).toEqual({ status: 'success' });
    expect((await ollama.list()).models.map((model) => model.name)).toEqual(['llama3:latest']);
    await expect(ollama.delete({ model: 'phi3:mini' })).rejects.toMatchObject({ status_code: 404 });
  });

  it.each([
    { name: 'an error part', answer: { streamError: { message: 'pull model manifest: file does not exist' } } },
    { name: 'a dropped connection', answer: { breakAfter: 3 } },
  ])('does not install a model whose pull ends with $name', async ({ answer }) => {
    providers.script('ollama-pull', answer);
    const ollama = client();
    const statuses: string[] = [];
    await (async () => {
      for await (const part of await ollama.pull({ model: 'nosuchmodel', stream: true })) statuses.push(part.status);
    })().catch(() => undefined);
    expect(statuses).not.toContain('success');
    expect((await ollama.list()).models.map((model) => model.name)).toEqual(['llama3:latest']);
  });

  it('fails a pull the server refuses outright', async () => {
    providers.script('ollama-pull', { status: 500, errorMessage: 'no space left on device' });
    await expect(client().pull({ model: 'llama3.1', stream: true })).rejects.toMatchObject({ status_code: 500, error: 'no space left on device' });
  });

  it('stops a pull on abort and leaves the model out', async () => {
    providers.script('ollama-pull', { pieceDelayMs: 100 });
    const ollama = client();
    const progress = await ollama.pull({ model: 'gemma2:2b', stream: true });
    const error = await (async () => {
      for await (const part of progress) if (part.total) ollama.abort();
    })().catch((e: unknown) => e);
    expect((error as Error).name).toBe('AbortError');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect((await ollama.list()).models.map((model) => model.name)).toEqual(['llama3:latest']);
  });

  it('answers the installed models set through the control interface', async () => {
    const response = await fetch(`${providers.ollamaUrl}/__control/ollama/models`, { method: 'PUT', body: JSON.stringify({ models: ['qwen2', 'phi3:mini'] }) });
    expect(response.status).toBe(204);
    expect((await client().list()).models.map((model) => model.name)).toEqual(['qwen2:latest', 'phi3:mini']);
  });
});

describe('the origin rule of stock local servers', () => {
  it.each([
    { origin: undefined, status: 200 },
    { origin: 'http://localhost:5173', status: 200 },
    { origin: 'http://127.0.0.1:9000', status: 200 },
    { origin: 'tauri://localhost', status: 200 },
    { origin: 'tolvane://localhost', status: 403 },
    { origin: 'https://writer.example.org', status: 403 },
    { origin: 'http://localhost.example.org', status: 403 },
  ])('Origin $origin gets $status from Ollama and LM Studio', async ({ origin, status }) => {
    const strict = await startProviders({ originRule: true });
    try {
      const headers: Record<string, string> = origin ? { Origin: origin } : {};
      const ollama = await fetch(`${strict.ollamaUrl}/api/tags`, { headers });
      const lmStudio = await fetch(`${strict.lmStudioUrl}/v1/models`, { headers });
      expect([ollama.status, lmStudio.status]).toEqual([status, status]);
    } finally {
      await strict.close();
    }
  });
});

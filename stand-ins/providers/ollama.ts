// A local Ollama server: generate and chat as NDJSON (or one JSON answer), pull with progress parts,
// delete and the list of installed models. Models must be pulled before they answer, as in Ollama.
import { createHash } from 'node:crypto';
import type http from 'node:http';
import { sendEmpty, sendJson } from '../lib/http.ts';
import { argumentText, textPieces, waitBeforeAnswer, writeStream, type Script, type ScriptedAnswer } from './script.ts';

export const seededOllamaModels = ['llama3:latest'];

/** "llama3" and "llama3:latest" name the same model. */
export function ollamaModelName(name: string): string {
  return name.includes(':') ? name : `${name}:latest`;
}

export class OllamaModels {
  private installed = new Map<string, string>();

  constructor() {
    this.reset();
  }

  reset(names: string[] = seededOllamaModels): void {
    this.installed.clear();
    for (const name of names) this.add(name);
  }

  add(name: string): void {
    this.installed.set(ollamaModelName(name), new Date().toISOString());
  }

  remove(name: string): boolean {
    return this.installed.delete(ollamaModelName(name));
  }

  has(name: string): boolean {
    return this.installed.has(ollamaModelName(name));
  }

  list() {
    return [...this.installed].map(([name, modified]) => ({
      name,
      model: name,
      modified_at: modified,
      size: 4661224676,
      digest: digestOf(name),
      details: { parent_model: '', format: 'gguf', family: 'llama', families: ['llama'], parameter_size: '8.0B', quantization_level: 'Q4_0' },
    }));
  }
}

function digestOf(text: string): string {
  return createHash('sha256').update(text).digest('hex');
}

const ndjson = 'application/x-ndjson';
const line = (value: unknown) => `${JSON.stringify(value)}\n`;

function errorStatusBody(answer: ScriptedAnswer) {
  return { error: answer.errorMessage ?? 'an unexpected error occurred' };
}

interface GenerateBody {
  model?: unknown;
  stream?: unknown;
  messages?: unknown;
}

function timings(answer: ScriptedAnswer) {
  return {
    total_duration: 1_200_000_000,
    load_duration: 20_000_000,
    prompt_eval_count: answer.usage?.input ?? 12,
    prompt_eval_duration: 80_000_000,
    eval_count: answer.usage?.output ?? 8,
    eval_duration: 900_000_000,
  };
}

export async function handleGenerateOrChat(
  kind: 'generate' | 'chat',
  script: Script,
  models: OllamaModels,
  req: http.IncomingMessage,
  res: http.ServerResponse,
  body: unknown,
): Promise<void> {
  const request = (body ?? {}) as GenerateBody;
  if (typeof request.model !== 'string' || request.model === '') return sendJson(res, 400, { error: 'model is required' });
  if (!models.has(request.model)) return sendJson(res, 404, { error: `model "${request.model}" not found, try pulling it first` });
  const answer = script.next('ollama');
  if (!(await waitBeforeAnswer(req, answer))) return;
  if (answer.status && answer.status >= 400) return sendJson(res, answer.status, errorStatusBody(answer));
  const model = request.model;
  const createdAt = () => new Date().toISOString();
  const part = (content: string, extra: Record<string, unknown> = {}) =>
    kind === 'chat'
      ? { model, created_at: createdAt(), message: { role: 'assistant', content, ...extra }, done: false }
      : { model, created_at: createdAt(), response: content, done: false };
  const toolCalls = answer.toolCalls?.map((call) => ({ function: { name: call.name, arguments: JSON.parse(argumentText(call)) } }));
  const pieces = textPieces(answer);
  const final = { ...part(''), done: true, done_reason: answer.finishReason ?? 'stop', ...(kind === 'generate' ? { context: [1, 2, 3] } : {}), ...timings(answer) };
  if (request.stream === false) {
    const whole = part(pieces.join(''), toolCalls?.length ? { tool_calls: toolCalls } : {});
    return sendJson(res, 200, { ...final, ...whole, done: true });
  }
  const parts = pieces.map((piece) => line(part(piece)));
  if (toolCalls?.length && kind === 'chat') parts.push(line(part('', { tool_calls: toolCalls })));
  parts.push(line(answer.streamError ? { error: answer.streamError.message } : final));
  await writeStream(req, res, ndjson, parts, answer);
}

export async function handlePull(script: Script, models: OllamaModels, req: http.IncomingMessage, res: http.ServerResponse, body: unknown): Promise<void> {
  const request = (body ?? {}) as { name?: unknown; model?: unknown; stream?: unknown };
  const name = typeof request.model === 'string' && request.model ? request.model : request.name;
  if (typeof name !== 'string' || name === '') return sendJson(res, 400, { error: 'model is required' });
  const answer = script.next('ollama-pull');
  if (!(await waitBeforeAnswer(req, answer))) return;
  if (answer.status && answer.status >= 400) return sendJson(res, answer.status, errorStatusBody(answer));
  if (request.stream === false) {
    if (answer.streamError) return sendJson(res, 500, { error: answer.streamError.message });
    models.add(name);
    return sendJson(res, 200, { status: 'success' });
  }
  const parts = [line({ status: 'pulling manifest' })];
  if (answer.streamError) {
    parts.push(line({ error: answer.streamError.message }));
  } else {
    for (const [layer, total] of [
      [0, 4_661_211_808],
      [1, 12_403],
    ]) {
      const digest = `sha256:${digestOf(`${name}/${layer}`)}`;
      for (const completed of [0, Math.floor(total / 2), total]) {
        parts.push(line({ status: `pulling ${digest.slice(7, 19)}`, digest, total, completed }));
      }
    }
    parts.push(line({ status: 'verifying sha256 digest' }), line({ status: 'writing manifest' }), line({ status: 'success' }));
  }
  const delivered = await writeStream(req, res, ndjson, parts, answer);
  if (delivered && !answer.streamError) models.add(name);
}

export function handleDelete(models: OllamaModels, res: http.ServerResponse, body: unknown): void {
  const request = (body ?? {}) as { name?: unknown; model?: unknown };
  const name = typeof request.model === 'string' && request.model ? request.model : request.name;
  if (typeof name !== 'string' || name === '') return sendJson(res, 400, { error: 'model is required' });
  if (!models.remove(name)) return sendJson(res, 404, { error: `model '${name}' not found` });
  sendEmpty(res, 200);
}

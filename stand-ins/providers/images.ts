// Image generators: an AUTOMATIC1111-style txt2img server (Base64 pictures in `images`) and the
// OpenAI images endpoint (picture addresses served by this stand-in).
import { createHash } from 'node:crypto';
import type http from 'node:http';
import { sendJson } from '../lib/http.ts';
import { gradientPng } from '../content/png.ts';
import { checkBearerKey, openAiErrorBody } from './openai.ts';
import { makeId, waitBeforeAnswer, type Script } from './script.ts';

function colours(prompt: string): [[number, number, number], [number, number, number]] {
  const hash = createHash('sha256').update(prompt).digest();
  return [
    [hash[0], hash[1], hash[2]],
    [hash[3], hash[4], hash[5]],
  ];
}

export function pictureFor(prompt: string, width: number, height: number): Buffer {
  const [from, to] = colours(prompt);
  return gradientPng(width, height, from, to);
}

interface Txt2ImgBody {
  prompt?: unknown;
  width?: unknown;
  height?: unknown;
  batch_size?: unknown;
}

export async function handleTxt2Img(script: Script, req: http.IncomingMessage, res: http.ServerResponse, body: unknown): Promise<void> {
  const request = (body ?? {}) as Txt2ImgBody;
  const answer = script.next('sd');
  if (!(await waitBeforeAnswer(req, answer))) return;
  if (answer.status && answer.status >= 400) {
    const message = answer.errorMessage ?? 'Generation failed';
    return sendJson(res, answer.status, { error: 'RuntimeError', detail: '', body: '', errors: message });
  }
  const prompt = typeof request.prompt === 'string' ? request.prompt : '';
  const width = typeof request.width === 'number' ? request.width : 512;
  const height = typeof request.height === 'number' ? request.height : 512;
  const count = answer.images ?? (typeof request.batch_size === 'number' ? request.batch_size : 1);
  const images = Array.from({ length: count }, (_, index) => pictureFor(`${prompt}#${index}`, width, height).toString('base64'));
  const seed = createHash('sha256').update(prompt).digest().readUInt32BE(0);
  sendJson(res, 200, { images, parameters: request, info: JSON.stringify({ prompt, all_prompts: [prompt], seed, width, height, sampler_name: 'Euler a', steps: 20 }) });
}

/** Pictures made by the images endpoint, kept so that their addresses can be fetched. */
export class GeneratedImages {
  private pictures = new Map<string, Buffer>();

  add(png: Buffer): string {
    if (this.pictures.size >= 50) this.pictures.delete(this.pictures.keys().next().value as string);
    const id = makeId('img-');
    this.pictures.set(id, png);
    return id;
  }

  get(id: string): Buffer | undefined {
    return this.pictures.get(id);
  }

  clear(): void {
    this.pictures.clear();
  }
}

interface GenerationsBody {
  prompt?: unknown;
  n?: unknown;
  size?: unknown;
  response_format?: unknown;
}

export async function handleImageGenerations(
  script: Script,
  store: GeneratedImages,
  baseUrl: string,
  req: http.IncomingMessage,
  res: http.ServerResponse,
  body: unknown,
): Promise<void> {
  const refusal = checkBearerKey('openai', req.headers.authorization);
  if (refusal) return sendJson(res, 401, refusal);
  const request = (body ?? {}) as GenerationsBody;
  if (typeof request.prompt !== 'string' || request.prompt === '') {
    return sendJson(res, 400, openAiErrorBody('openai', 400, "Missing required parameter: 'prompt'."));
  }
  const size = /^(\d+)x(\d+)$/.exec(typeof request.size === 'string' ? request.size : '1024x1024');
  if (!size) return sendJson(res, 400, openAiErrorBody('openai', 400, `Invalid size '${String(request.size)}'.`));
  const answer = script.next('images');
  if (!(await waitBeforeAnswer(req, answer))) return;
  if (answer.status && answer.status >= 400) {
    return sendJson(res, answer.status, openAiErrorBody('openai', answer.status, answer.errorMessage, answer.errorType));
  }
  const count = answer.images ?? (typeof request.n === 'number' ? request.n : 1);
  const data = Array.from({ length: count }, (_, index) => {
    const png = pictureFor(`${request.prompt}#${index}`, Number(size[1]), Number(size[2]));
    if (request.response_format === 'b64_json') return { b64_json: png.toString('base64'), revised_prompt: request.prompt };
    return { url: `${baseUrl}/images/${store.add(png)}.png`, revised_prompt: request.prompt };
  });
  sendJson(res, 200, { created: Math.floor(Date.now() / 1000), data });
}

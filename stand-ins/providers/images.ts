// An image generator of the AUTOMATIC1111 kind: txt2img answers Base64 pictures in `images`.
import { createHash } from 'node:crypto';
import type http from 'node:http';
import { sendJson } from '../lib/http.ts';
import { gradientPng } from '../content/png.ts';
import { waitBeforeAnswer, type Script } from './script.ts';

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
  const side = (value: unknown) => (typeof value === 'number' && value > 0 ? Math.min(value, 2048) : 512);
  const width = side(request.width);
  const height = side(request.height);
  const count = Math.min(answer.images ?? (typeof request.batch_size === 'number' ? request.batch_size : 1), 8);
  const images = Array.from({ length: count }, (_, index) => pictureFor(`${prompt}#${index}`, width, height).toString('base64'));
  const seed = createHash('sha256').update(prompt).digest().readUInt32BE(0);
  sendJson(res, 200, { images, parameters: request, info: JSON.stringify({ prompt, all_prompts: [prompt], seed, width, height, sampler_name: 'Euler a', steps: 20 }) });
}

import type { EngineCall } from './context';
import { formatRawPrompt } from '../../lib/prompt/rawFormat';
import { newLastPromptEntry } from './requestConsole';

function imagePromptText(call: EngineCall): string {
  const c = call.constructed;
  return formatRawPrompt(
    c.systemPrefix,
    c.systemSuffix,
    c.systemPrompt,
    c.userPrefix,
    c.userSuffix,
    c.userPrompt,
    c.assistantPrefix,
    c.assistantSuffix,
    call.deps.toPromptText,
  );
}

export async function runDallEEngine(call: EngineCall): Promise<void> {
  const m = call.constructed.model;
  const req = { modelName: m.modelName ?? '', prompt: imagePromptText(call), number: 1, size: '1024x1024', quality: 'standard' };
  call.entry = call.deps.pushLastPrompt(newLastPromptEntry(req.modelName, JSON.stringify(req), call.result));
  const images = await call.deps.generateImage(req, call.signal);
  const url = images?.[0]?.url;
  if (!url) throw new Error('The image generator returned no image.');
  call.result.waitingForResponse = false;
  call.result.type = 'image';
  (call.result.images ??= []).push(url);
}

export async function runStableDiffusionEngine(call: EngineCall): Promise<void> {
  const c = call.constructed;
  const m = c.model;
  call.entry = call.deps.pushLastPrompt(
    newLastPromptEntry(m.modelName ?? '', JSON.stringify({ prompt: c.systemPrompt + c.userPrompt }), call.result),
  );
  const answer = await call.deps.generateImageAtUrl(m.args?.url ?? '', imagePromptText(call), call.signal);
  if (!answer) throw new Error('The image server gave no answer.');
  call.result.waitingForResponse = false;
  call.result.type = 'image';
  (call.result.images ??= []).push(...(answer.images ?? []));
}

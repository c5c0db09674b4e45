// Local model servers: Ollama pull, delete and reachability through the Ollama client, and the
// model list of an LM Studio server through the OpenAI client.
// The client libraries load when a server is first asked, not with the first screen.
import type { Ollama } from 'ollama/browser';
import { CLIENT_MAX_RETRIES, PLACEHOLDER_API_KEY, lmStudioBaseUrl, modelServerFetch } from './engines/clientOptions';

async function client(host?: string | null): Promise<Ollama> {
  const { Ollama } = await import('ollama/browser');
  const fetchImpl = modelServerFetch();
  return new Ollama({ ...(host ? { host } : {}), ...(fetchImpl ? { fetch: fetchImpl } : {}) });
}

/** Starts a pull; with stream true the answer is a sequence of progress parts. Abort the client to stop it. */
export async function pullOllamaModel(modelName: string, host?: string | null, stream = false) {
  const ollama = await client(host);
  const response = stream
    ? await ollama.pull({ model: modelName, stream: true })
    : await ollama.pull({ model: modelName, stream: false });
  return { response, client: ollama };
}

/** Reads a streamed pull to its end; true only when the server reported "success". */
export async function consumePull(
  parts: AsyncIterable<{ status: string; total?: number; completed?: number }>,
  onProgress?: (part: { status: string; total?: number; completed?: number }) => void,
): Promise<boolean> {
  let succeeded = false;
  for await (const part of parts) {
    onProgress?.(part);
    if (part.status === 'success') succeeded = true;
  }
  return succeeded;
}

export async function deleteOllamaModel(modelName: string, host?: string | null) {
  return (await client(host)).delete({ model: modelName });
}

export async function isOllamaReachable(host?: string | null): Promise<boolean> {
  try {
    await (await client(host)).list();
    return true;
  } catch {
    return false;
  }
}

/** The ids of the models an LM Studio server offers. */
export async function listLmStudioModels(url: string): Promise<string[]> {
  const { default: OpenAI } = await import('openai');
  const openai = new OpenAI({
    apiKey: PLACEHOLDER_API_KEY,
    baseURL: lmStudioBaseUrl(url),
    dangerouslyAllowBrowser: true,
    maxRetries: CLIENT_MAX_RETRIES,
    ...(modelServerFetch() ? { fetch: modelServerFetch() } : {}),
  });
  const ids: string[] = [];
  for await (const model of openai.models.list()) ids.push(model.id);
  return ids;
}

import { runsInDesktopApp, shellFetch } from '../shell';
import { loopbackAddress } from '../../lib/modelRecords';

// One small retry count for every client library, so a failing provider shows within seconds
// instead of after the libraries' default back-off.
export const CLIENT_MAX_RETRIES = 1;

/** The OpenAI-compatible base address of an LM Studio server. */
export function lmStudioBaseUrl(url: string | undefined): string {
  const u = url ?? '';
  return (u.endsWith('/') ? u.slice(0, -1) : u) + '/v1';
}

/** Some clients refuse an empty key; local servers and the backend do not check it. */
export const PLACEHOLDER_API_KEY = 'not-needed';

/** True for http addresses on this machine (localhost, 127.0.0.0/8, [::1]) that name no user. */
export function isLoopbackUrl(url: string): boolean {
  return loopbackAddress(url) !== null;
}

function urlOf(input: string | URL | Request): string {
  if (typeof input === 'string') return input;
  return input instanceof URL ? input.href : input.url;
}

/**
 * The `fetch` for the model clients. Local model servers (a stock Ollama or LM Studio) refuse
 * the desktop page's origin, so in the desktop application their requests go through the shell's
 * HTTP client; everything else, and everything in a browser, uses `base` (the page's own fetch
 * when none is given).
 */
export function modelServerFetch(base?: typeof fetch): typeof fetch | undefined {
  if (!runsInDesktopApp()) return base;
  const fallback: typeof fetch = base ?? ((input, init) => fetch(input, init));
  return (input, init) => (isLoopbackUrl(urlOf(input)) ? shellFetch(input, init) : fallback(input, init));
}

/** An abort error that the pipeline recognises by name, whatever the library threw. */
export function abortError(message = 'The prompt was stopped.'): Error {
  const e = new Error(message);
  e.name = 'AbortError';
  return e;
}

export function isAbortError(err: unknown, signal?: AbortSignal | null): boolean {
  if (signal?.aborted) return true;
  return typeof err === 'object' && err !== null && (err as { name?: string }).name === 'AbortError';
}

/** Readable error text with any of the given secrets blanked out. */
export function errorText(err: unknown, secrets: (string | null | undefined)[] = []): string {
  let text =
    err instanceof Error ? err.message : typeof err === 'string' ? err : JSON.stringify(err) ?? String(err);
  for (const s of secrets) if (s && s.length >= 4) text = text.split(s).join('***');
  return text;
}

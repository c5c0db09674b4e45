// One small retry count for every client library, so a failing provider shows within seconds
// instead of after the libraries' default back-off.
export const CLIENT_MAX_RETRIES = 1;

/** Some clients refuse an empty key; local servers and the backend do not check it. */
export const PLACEHOLDER_API_KEY = 'not-needed';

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

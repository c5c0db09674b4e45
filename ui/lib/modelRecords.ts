// What a model record may carry. Addresses of model servers on this computer are read by the URL
// parser that makes the requests (fetch and the model clients), and the address kept is the one
// that parser produced, so that no other reader (the shell's HTTP client, the backend) can take it
// for another host. Keys are never part of a record that is saved or uploaded.

// what a plain reader of "scheme://authority/..." takes for the authority: up to "/", "?" or "#"
const AUTHORITY = /^\s*[a-z][a-z0-9+.-]*:\/\/([^/?#]*)/i;

function isLoopbackHost(host: string): boolean {
  return host === 'localhost' || host === '[::1]' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host);
}

/**
 * The address as requests will use it, when it is on this computer and names no user: for
 * "http://127.0.0.1\@host/" the request parser reads 127.0.0.1 where others read a user and "host".
 */
export function loopbackAddress(text: string, protocols: readonly string[] = ['http:']): string | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.username || url.password || (AUTHORITY.exec(text)?.[1] ?? '').includes('@')) return null;
  if (!protocols.includes(url.protocol) || !isLoopbackHost(url.hostname)) return null;
  return url.href;
}

/** A copy of a record without any field named "apiKey", at any depth: keys live in the key store only. */
export function withoutApiKeys<T>(value: T): T {
  if (Array.isArray(value)) return value.map((entry: unknown) => withoutApiKeys(entry)) as T;
  if (value === null || typeof value !== 'object') return value;
  const out: Record<string, unknown> = {};
  for (const [key, entry] of Object.entries(value as Record<string, unknown>)) {
    if (key !== 'apiKey') out[key] = withoutApiKeys(entry);
  }
  return out as T;
}

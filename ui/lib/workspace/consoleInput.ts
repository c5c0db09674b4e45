// How the request console shows one request's input: JSON re-indented, and never a secret.
// Inputs are built from what was sent, so a key or token that slipped into one must not reach the screen.

const SECRET_FIELD = /^(api[-_]?key|key|apikey|id[-_]?token|token|access[-_]?token|authorization|password|secret)$/i;
// bearer headers, provider keys ("sk-…", "gsk_…", "sk-ant-…") and JWTs (ID tokens)
const SECRET_TEXT = [
  /\bBearer\s+[A-Za-z0-9._~+/=-]+/g,
  /\b(?:sk|gsk|sk-ant|sk-or)[-_][A-Za-z0-9_-]{8,}/g,
  /\beyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]+/g,
];
export const REDACTED = '[hidden]';

function redactText(text: string, secrets: readonly string[]): string {
  let out = text;
  for (const secret of secrets) if (secret) out = out.split(secret).join(REDACTED);
  for (const pattern of SECRET_TEXT) out = out.replace(pattern, () => REDACTED);
  return out;
}

function redactValue(value: unknown, secrets: readonly string[]): unknown {
  if (typeof value === 'string') return redactText(value, secrets);
  if (Array.isArray(value)) return value.map((v) => redactValue(v, secrets));
  if (value && typeof value === 'object') {
    return Object.fromEntries(
      Object.entries(value).map(([k, v]) => [k, SECRET_FIELD.test(k) ? REDACTED : redactValue(v, secrets)]),
    );
  }
  return value;
}

function looksLikeJson(text: string): boolean {
  return (text.startsWith('{') && text.endsWith('}')) || (text.startsWith('[') && text.endsWith(']'));
}

/** The input as shown: parsed and re-indented when it is JSON, unchanged otherwise; secrets hidden. */
export function consoleInputText(input: string | null | undefined, secrets: readonly string[] = []): string {
  const text = input ?? '';
  if (looksLikeJson(text)) {
    try {
      return JSON.stringify(redactValue(JSON.parse(text), secrets), null, 2);
    } catch {
      // not JSON after all: shown as it is
    }
  }
  return redactText(text, secrets);
}

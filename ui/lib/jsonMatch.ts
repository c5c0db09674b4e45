// Whether a text holds a value's JSON form as the project file writer makes it, found without
// making that form: reading a page back from the file it came from costs no serialisation.
import { isRuntimeKey } from './pageTree';

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const SPACE = 0x20;
const OPEN_LIST = 0x5b;
const CLOSE_LIST = 0x5d;
const OPEN_RECORD = 0x7b;
const CLOSE_RECORD = 0x7d;
// as deep as withoutRuntimeKeys looks; a deeper value (or a cycle) is left to serialisation
const DEEPEST = 64;
// strings longer than this are compared in runs between the characters JSON.stringify escapes
const SHORT_STRING = 24;
// the characters JSON.stringify escapes: quote, backslash, control characters and lone surrogates
const ESCAPED = /["\\\u0000-\u001f\ud800-\udfff]/g;

const NEWLINE = 0x0a;

/** Where a line break and `spaces` spaces end when the text holds them from `at`; -1 when it does not. */
function matchLineBreak(text: string, at: number, spaces: number): number {
  if (text.charCodeAt(at) !== NEWLINE) return -1;
  const end = at + 1 + spaces;
  for (let i = at + 1; i < end; i++) if (text.charCodeAt(i) !== SPACE) return -1;
  return end;
}

/**
 * Where the JSON form of `value` ends when the text holds it from `at`, as serializeNodes writes it
 * nested `indent` spaces deep (two-space indent, no runtime keys at any depth); -1 when the text
 * differs, or when the value is not plain data (one with a JSON form of its own, a class instance).
 * `text` is a JSON text and `at` a place between its tokens (after a line break, say): what lies
 * inside one of its strings is then known to be no line break or other control character.
 */
export function matchJson(value: unknown, text: string, at: number, indent: number): number {
  return matchValue(value, text, at, indent, 0);
}

function matchValue(value: unknown, text: string, at: number, indent: number, depth: number): number {
  switch (typeof value) {
    case 'string':
      return matchString(value, text, at);
    case 'number':
      return matchWord(Number.isFinite(value) ? String(value) : 'null', text, at);
    case 'boolean':
      return matchWord(value ? 'true' : 'false', text, at);
    case 'object':
      break;
    default:
      // undefined, a function or a symbol has no JSON form of its own; a bigint cannot be written
      return -1;
  }
  if (value === null) return matchWord('null', text, at);
  if (depth >= DEEPEST) return -1;
  if (Array.isArray(value)) return matchList(value, text, at, indent, depth);
  const prototype: unknown = Object.getPrototypeOf(value);
  if (prototype !== Object.prototype && prototype !== null) return -1;
  return matchRecord(value as Record<string, unknown>, text, at, indent, depth);
}

/** What JSON.stringify leaves out of a record and writes as null in a list. */
const leftOut = (value: unknown) => value === undefined || typeof value === 'function' || typeof value === 'symbol';

function matchList(list: unknown[], text: string, at: number, indent: number, depth: number): number {
  if (text.charCodeAt(at) !== OPEN_LIST) return -1;
  at++;
  if (list.length === 0) return text.charCodeAt(at) === CLOSE_LIST ? at + 1 : -1;
  for (let i = 0; i < list.length; i++) {
    if (i > 0) {
      if (text.charCodeAt(at) !== COMMA) return -1;
      at++;
    }
    at = matchLineBreak(text, at, indent + 2);
    if (at < 0) return -1;
    const item: unknown = list[i];
    at = leftOut(item) ? matchWord('null', text, at) : matchValue(item, text, at, indent + 2, depth + 1);
    if (at < 0) return -1;
  }
  return matchClose(text, at, indent, CLOSE_LIST);
}

function matchRecord(record: Record<string, unknown>, text: string, at: number, indent: number, depth: number): number {
  if (text.charCodeAt(at) !== OPEN_RECORD) return -1;
  at++;
  let empty = true;
  // for-in lists no key of the prototype here (plain records only) and makes no key list
  for (const key in record) {
    // a toJSON of its own changes what is written; withoutRuntimeKeys leaves such records to JSON.stringify
    if (key === 'toJSON' || key === '__proto__') return -1;
    if (isRuntimeKey(key)) continue;
    const item = record[key];
    if (leftOut(item)) continue;
    if (!empty) {
      if (text.charCodeAt(at) !== COMMA) return -1;
      at++;
    }
    empty = false;
    at = matchLineBreak(text, at, indent + 2);
    if (at < 0) return -1;
    at = matchString(key, text, at);
    if (at < 0 || text.charCodeAt(at) !== COLON || text.charCodeAt(at + 1) !== SPACE) return -1;
    at = matchValue(item, text, at + 2, indent + 2, depth + 1);
    if (at < 0) return -1;
  }
  if (empty) return text.charCodeAt(at) === CLOSE_RECORD ? at + 1 : -1;
  return matchClose(text, at, indent, CLOSE_RECORD);
}

function matchClose(text: string, at: number, indent: number, close: number): number {
  at = matchLineBreak(text, at, indent);
  return at >= 0 && text.charCodeAt(at) === close ? at + 1 : -1;
}

/** A word without escapes: a number, true, false, null. */
function matchWord(word: string, text: string, at: number): number {
  for (let i = 0; i < word.length; i++) if (text.charCodeAt(at + i) !== word.charCodeAt(i)) return -1;
  return at + word.length;
}

function matchString(value: string, text: string, at: number): number {
  if (text.charCodeAt(at) !== QUOTE) return -1;
  at++;
  at = value.length <= SHORT_STRING ? matchShortString(value, text, at) : matchLongString(value, text, at);
  return at >= 0 && text.charCodeAt(at) === QUOTE ? at + 1 : -1;
}

/** Unit by unit: keys and short values, where a search for escapes costs more than the comparison. */
function matchShortString(value: string, text: string, at: number): number {
  for (let i = 0; i < value.length; i++) {
    const code = value.charCodeAt(i);
    if (code >= SPACE && code !== QUOTE && code !== BACKSLASH && (code < 0xd800 || code > 0xdfff)) {
      if (text.charCodeAt(at) !== code) return -1;
      at++;
      continue;
    }
    if (isPairAt(value, i)) {
      if (text.charCodeAt(at) !== code || text.charCodeAt(at + 1) !== value.charCodeAt(i + 1)) return -1;
      at += 2;
      i++;
      continue;
    }
    at = matchEscape(code, text, at);
    if (at < 0) return -1;
  }
  return at;
}

/** The runs between escaped characters compared at once. */
function matchLongString(value: string, text: string, at: number): number {
  if (isPlain(value)) {
    // the text is JSON and holds an open string at `at`: where it holds the same units, none is a
    // control character written as it is, so the value is there as JSON.stringify writes it
    return text.substring(at, at + value.length) === value ? at + value.length : -1;
  }
  let from = 0;
  for (;;) {
    ESCAPED.lastIndex = from;
    const special = ESCAPED.test(value) ? ESCAPED.lastIndex - 1 : value.length;
    if (special > from) {
      // a comparison of equal strings runs over their memory at once, where startsWith goes unit by unit
      const run = from === 0 && special === value.length ? value : value.slice(from, special);
      if (text.substring(at, at + run.length) !== run) return -1;
      at += special - from;
    }
    if (special === value.length) return at;
    const code = value.charCodeAt(special);
    if (isPairAt(value, special)) {
      if (text.charCodeAt(at) !== code || text.charCodeAt(at + 1) !== value.charCodeAt(special + 1)) return -1;
      at += 2;
      from = special + 2;
      continue;
    }
    at = matchEscape(code, text, at);
    if (at < 0) return -1;
    from = special + 1;
  }
}

/**
 * Whether the string has no quote, backslash or lone surrogate: the characters JSON.stringify
 * escapes but for control characters (line breaks and tabs are looked for too, since a text is
 * often cut into lines: found in the runs, they would only make the value differ).
 */
function isPlain(value: string): boolean {
  return (
    value.indexOf('"') < 0 &&
    value.indexOf('\\') < 0 &&
    value.indexOf('\n') < 0 &&
    value.indexOf('\t') < 0 &&
    value.indexOf('\r') < 0 &&
    isWellFormed(value)
  );
}

// one look at a string of one-byte units, which hold no surrogate
const wellFormed = (String.prototype as { isWellFormed?: () => boolean }).isWellFormed;
const isWellFormed = (value: string) => (wellFormed ? wellFormed.call(value) : !/[\ud800-\udfff]/.test(value));

/** A high surrogate followed by a low one: JSON.stringify writes such a pair as it is. */
function isPairAt(value: string, i: number): boolean {
  const code = value.charCodeAt(i);
  if (code < 0xd800 || code > 0xdbff) return false;
  const next = value.charCodeAt(i + 1);
  return next >= 0xdc00 && next <= 0xdfff;
}

/** The escape JSON.stringify writes for the unit: a short one where there is one, else \u and four lower-case hex digits. */
function matchEscape(code: number, text: string, at: number): number {
  if (text.charCodeAt(at) !== BACKSLASH) return -1;
  const short = shortEscape(code);
  if (short !== 0) return text.charCodeAt(at + 1) === short ? at + 2 : -1;
  if (text.charCodeAt(at + 1) !== 0x75) return -1;
  for (let i = 0; i < 4; i++) {
    const digit = (code >> (12 - 4 * i)) & 0xf;
    if (text.charCodeAt(at + 2 + i) !== (digit < 10 ? 0x30 + digit : 0x57 + digit)) return -1;
  }
  return at + 6;
}

function shortEscape(code: number): number {
  switch (code) {
    case QUOTE:
      return QUOTE;
    case BACKSLASH:
      return BACKSLASH;
    case 0x08:
      return 0x62; // b
    case 0x09:
      return 0x74; // t
    case 0x0a:
      return 0x6e; // n
    case 0x0c:
      return 0x66; // f
    case 0x0d:
      return 0x72; // r
    default:
      return 0;
  }
}

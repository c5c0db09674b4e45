import { nextTask } from '../nextTask';

type Tokenizer = (typeof import('llama-tokenizer-js'))['default'];

let tokenizer: Tokenizer | null = null;
let loading: Promise<Tokenizer> | null = null;

/**
 * Loads the tokenizer. Its vocabulary is large and built when the library loads, so it comes
 * with the first count (a prompt run, the editor's token count), not with the first screen.
 */
export function loadTokenizer(): Promise<Tokenizer> {
  loading ??= import('llama-tokenizer-js').then(
    (module) => (tokenizer = module.default),
    (error: unknown) => {
      loading = null; // a later count tries again
      throw error;
    },
  );
  return loading;
}

function loadedTokenizer(): Tokenizer {
  if (!tokenizer) throw new Error('The tokenizer is not loaded yet.');
  return tokenizer;
}

/** Longest piece handed to the tokenizer at once: its merging grows faster than the text does. */
export const TOKEN_PIECE_CHARS = 8192;

/** Where the piece that starts at `from` ends: before a white space near the limit, never inside a surrogate pair. */
function pieceEnd(text: string, from: number, chars = TOKEN_PIECE_CHARS): number {
  const limit = from + chars;
  if (limit >= text.length) return text.length;
  for (let at = limit; at > from + chars / 2; at--) {
    if (/\s/.test(text[at])) return at;
  }
  const code = text.charCodeAt(limit - 1);
  return code >= 0xd800 && code <= 0xdbff ? limit + 1 : limit;
}

/**
 * Token ids with the tokenizer's defaults (after `loadTokenizer`) (a beginning-of-sequence token and a
 * leading space). The vocabulary is built once, when the library is first loaded.
 * A long text is taken in pieces cut before white space, each piece after the first
 * without those defaults: the same ids, in time that grows with the text's length (only
 * a run of thousands of characters without white space may count a token more per cut).
 */
export function encodeTokens(text: string): number[] {
  if (!text) return [];
  const llamaTokenizer = loadedTokenizer();
  if (text.length <= TOKEN_PIECE_CHARS) return llamaTokenizer.encode(text);
  const ids: number[] = [];
  for (let from = 0; from < text.length; ) {
    const to = pieceEnd(text, from);
    const piece = text.slice(from, to);
    const first = from === 0;
    for (const id of llamaTokenizer.encode(piece, first, first)) ids.push(id);
    from = to;
  }
  return ids;
}

/**
 * Longest piece of a page counted at once. The count runs when the writer pauses: a piece is
 * about a paragraph, so that the one piece a key changed is encoded in a moment, not in a task
 * long enough to hold back the next key.
 */
export const COUNT_PIECE_CHARS = 1024;
/** Milliseconds of counting per task before the page gets its turn. */
const COUNT_TASK_MS = 4;

// Where a counted piece ends: at the first white space after a block's end past a quarter of the
// longest piece, so that the cuts stay with the text and an edit changes only its own piece.
const BLOCK_END = /<\/(?:p|h[1-6]|li|blockquote|pre|summary|div)>/g;

function stablePieceEnd(text: string, from: number): number {
  if (text.length - from <= COUNT_PIECE_CHARS) return text.length;
  BLOCK_END.lastIndex = from + COUNT_PIECE_CHARS / 4;
  const block = BLOCK_END.exec(text);
  if (block) {
    const space = text.slice(BLOCK_END.lastIndex, from + COUNT_PIECE_CHARS).search(/\s/);
    if (space >= 0) return BLOCK_END.lastIndex + space;
  }
  return pieceEnd(text, from, COUNT_PIECE_CHARS);
}

// counts of the pieces of the texts counted last, the newest first: a recount encodes only the
// pieces that changed, and going back to a page counted a moment ago encodes nothing. An earlier
// text that shares most pieces with the newest is an older version of it and goes; the texts kept
// are bounded by their length (a piece may hold on to its whole text), the newest always kept.
let counted: { length: number; counts: Map<string, number> }[] = [];
/** Characters of the texts whose counts are kept, with the newest. */
const KEPT_TEXT_CHARS = 2 * 1024 * 1024;

function knownCount(key: string): number | undefined {
  for (const text of counted) {
    const n = text.counts.get(key);
    if (n !== undefined) return n;
  }
  return undefined;
}

function keepCounts(length: number, counts: Map<string, number>): void {
  const kept = [{ length, counts }];
  let total = length;
  for (const text of counted) {
    let shared = 0;
    for (const piece of text.counts.keys()) if (counts.has(piece)) shared++;
    if (shared * 2 >= text.counts.size) continue;
    total += text.length;
    if (total > KEPT_TEXT_CHARS) break;
    kept.push(text);
  }
  counted = kept;
}

/**
 * The length of `encodeTokens(text)`, in pieces cut before white space (the same count), only the
 * pieces not met in the last counts encoded, a few milliseconds' worth per task, so that a long
 * page never holds the page for the whole count. `stale` is asked before each piece it encodes:
 * a count no longer wanted stops with null. `pause` is awaited between those tasks.
 */
export async function countTokens(text: string, stale: () => boolean = () => false, pause: () => Promise<void> = nextTask): Promise<number | null> {
  if (!text) return 0;
  const llamaTokenizer = loadedTokenizer();
  const counts = new Map<string, number>();
  let total = 0;
  let taskStart = performance.now();
  for (let from = 0; from < text.length; ) {
    if (performance.now() - taskStart >= COUNT_TASK_MS) {
      await pause();
      taskStart = performance.now();
    }
    const to = stablePieceEnd(text, from);
    const first = from === 0;
    // the first piece is encoded with the defaults: it is told apart from the same text further on
    const piece = text.slice(from, to);
    const key = first ? `^${piece}` : piece;
    let n = counts.get(key) ?? knownCount(key);
    if (n === undefined) {
      if (stale()) {
        // the pieces counted so far join the newest counts: the count asked for next uses them
        if (counted.length) for (const [known, count] of counts) counted[0].counts.set(known, count);
        else keepCounts(text.length, counts);
        return null;
      }
      n = llamaTokenizer.encode(piece, first, first).length;
    }
    counts.set(key, n);
    total += n;
    from = to;
  }
  keepCounts(text.length, counts);
  return total;
}

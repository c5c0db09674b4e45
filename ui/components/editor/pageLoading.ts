// A long page goes into the editor in pieces: its HTML is read, turned into blocks and shown a
// part per task, so that opening a page of megabytes never holds the window, and the writer sees
// how far it has come.
import { DOMParser as PmDOMParser, type Fragment, type ParseOptions, type Schema } from '@tiptap/pm/model';
import { nextTask } from '../../lib/nextTask';
import { countBlockCharacters } from './pageHtml';

/** Pages with more HTML than this are loaded in pieces; shorter ones at once, as before. */
export const LONG_PAGE_LENGTH = 256 * 1024;
/** HTML read, or turned into blocks, per task. */
const PIECE_LENGTH = 64 * 1024;

// the page's blocks are parsed apart only where one block ends and the next begins, so that text
// between inline tags is never cut in two
const BLOCK_TAGS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL', 'BLOCKQUOTE', 'PRE', 'DIV', 'DETAILS', 'HR', 'TABLE']);

// as the editor's own parsing does: white space that only breaks lines between tags is dropped
function dropLineBreaks(node: Node): void {
  const children = node.childNodes;
  for (let i = children.length - 1; i >= 0; i -= 1) {
    const child = children[i];
    if (child.nodeType === 3 && child.nodeValue && /^(\n\s\s|\n)$/.test(child.nodeValue)) node.removeChild(child);
    else if (child.nodeType === 1) dropLineBreaks(child);
  }
}

export type HtmlReader = (
  html: string,
  pieceLength: number,
  wanted: () => boolean,
  progress: (share: number) => void,
) => Promise<HTMLElement | null>;

/** The page's HTML as the children of a body, read a piece per task by an inert document's parser. */
export const readHtml: HtmlReader = async (html, pieceLength, wanted, progress) => {
  const doc = document.implementation.createHTMLDocument('');
  doc.open();
  doc.write('<!doctype html><body>');
  for (let from = 0; from < html.length; from += pieceLength) {
    doc.write(html.slice(from, from + pieceLength));
    progress(Math.min(from + pieceLength, html.length) / html.length);
    await nextTask();
    if (!wanted()) {
      doc.close();
      return null;
    }
  }
  doc.write('</body>');
  doc.close();
  return doc.body;
};

export interface PieceOptions {
  /** Asked between pieces: false gives the load up. */
  wanted: () => boolean;
  /** Told the share done (reading is the first half, parsing the second). */
  progress?: (share: number) => void;
  read?: HtmlReader;
  /** About this much HTML is read, or turned into blocks, per task. */
  pieceLength?: number;
}

/**
 * The blocks of a long page, a piece at a time with a task between pieces; each piece is what the
 * editor's parser makes of a run of the page's top-level elements.
 */
export async function* pagePieces(
  html: string,
  schema: Schema,
  parseOptions: ParseOptions,
  { wanted, progress = () => {}, read = readHtml, pieceLength = PIECE_LENGTH }: PieceOptions,
): AsyncGenerator<Fragment, void> {
  const body = await read(html, pieceLength, wanted, (share) => progress(share / 2));
  if (!body) return;
  const parser = PmDOMParser.fromSchema(schema);
  const holder = body.ownerDocument.createElement('div');
  const total = body.childNodes.length;
  let done = 0;
  while (body.firstChild) {
    let length = 0;
    while (body.firstChild && (length < pieceLength || !cutsBetween(holder.lastChild, body.firstChild))) {
      const node = body.firstChild;
      length += node.textContent?.length ?? 0;
      holder.appendChild(node);
      done++;
    }
    dropLineBreaks(holder);
    const blocks = parser.parse(holder, parseOptions).content;
    holder.replaceChildren();
    // here, a piece at a time: the page's count once it is all in would read all of its text in one task
    countBlockCharacters(blocks);
    progress(0.5 + done / total / 2);
    yield blocks;
    await nextTask();
    if (!wanted()) return;
  }
}

function cutsBetween(before: Node | null, after: Node): boolean {
  return !!before && isBlock(before) && isBlock(after);
}

function isBlock(node: Node): boolean {
  return node.nodeType === 1 && BLOCK_TAGS.has((node as Element).tagName);
}

/**
 * Where every block is laid out (the engine's layout then costs each line), a piece is smaller
 * and each step shows one, so that no step holds the window for long.
 */
export const LAID_OUT_PIECE_LENGTH = PIECE_LENGTH / 2;
const LAID_OUT_STEP_LENGTH = LAID_OUT_PIECE_LENGTH;
/** The most one step shows where blocks off screen skip layout. */
const SKIPPING_STEP_LENGTH = 8 * PIECE_LENGTH;
/**
 * Where every block is laid out but lines below the first screens are laid out cheaply, a step
 * grows from half a piece while steps stay well within this (a stop the writer would feel), up to
 * twelve pieces: fewer steps, less of what each costs whatever its length.
 */
const LAID_OUT_STEP_BUDGET_MS = 100;
const LAID_OUT_MOST_LENGTH = 12 * PIECE_LENGTH;

/**
 * Resolves once the engine has drawn a frame. A hidden page draws none (and its timers are held
 * back): there it resolves in a task of its own, and after a while if the page is hidden meanwhile.
 */
export function afterFrame(): Promise<void> {
  if (document.visibilityState === 'hidden') return nextTask();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 100);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      void nextTask().then(resolve);
    });
  });
}

export interface StepOptions {
  /** Whether blocks off screen skip layout: a step may then hold more. */
  skipsLayout: boolean;
  /** Where blocks are laid out, whether the lines of those off screen cost little (openingLines.ts). */
  cheapLines?: boolean;
  frame?: () => Promise<void>;
  now?: () => number;
}

/**
 * Shows the pieces in steps. Each step costs the editor and the engine something for all of the
 * page shown so far, not only for its own blocks, so showing every piece costs the square of the
 * page's length; the blocks are held instead until the pieces read since the last step took as
 * long as that step with its frame did, so showing takes no more than about half of the time.
 * Where the lines cost little, a step costs its own blocks and a part that grows slowly with the
 * page: steps are as long as the budget of a step allows.
 */
export async function showInSteps(
  pieces: AsyncIterable<Fragment>,
  show: (blocks: Fragment) => void,
  { skipsLayout, cheapLines = false, frame = afterFrame, now = () => performance.now() }: StepOptions,
): Promise<void> {
  let most = skipsLayout ? SKIPPING_STEP_LENGTH : LAID_OUT_STEP_LENGTH;
  let held: Fragment | null = null;
  let cost = 0;
  let shownAt = now();
  const step = async (blocks: Fragment) => {
    const start = now();
    show(blocks);
    await frame();
    shownAt = now();
    cost = shownAt - start;
    if (!skipsLayout && cheapLines) {
      const fits = (blocks.size * LAID_OUT_STEP_BUDGET_MS) / Math.max(cost, 1);
      most = Math.round(Math.min(LAID_OUT_MOST_LENGTH, Math.max(LAID_OUT_STEP_LENGTH, Math.min(fits, 2 * most))));
    }
  };
  for await (const blocks of pieces) {
    // where the lines cost little, a step's cost is its own blocks' and some for the page: a step
    // waits for its full length, which is sized to the budget
    const due = !cheapLines && now() - shownAt >= cost;
    if (held && (due || held.size + blocks.size > most)) {
      const shown: Fragment = held;
      held = null;
      await step(shown);
    }
    held = held ? held.append(blocks) : blocks;
  }
  if (held) await step(held);
}

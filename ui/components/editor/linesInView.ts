// Where every block of a page is laid out (the shell's engine), a page of many screens pays for the
// layout of all its lines in the task that puts it in, and a line that keeps its spaces costs
// several times what one with its spaces collapsed does (openingLines.ts). Such a page goes in with
// every block's spaces collapsed; in the same task the blocks in and around the view, and the
// caret's, get the editor's own rule back, so that the first frame shows them as they are. The rest
// get it back once the page is shown, a few at a time.
import type { EditorView } from '@tiptap/pm/view';
import { COLLAPSED, KEPT, OpeningLines } from './openingLines';
import { afterFrame } from './pageLoading';

/** Pages with less HTML than this fill a few screens at most: they go in as they are. */
export const CHEAP_LINES_FROM = 32 * 1024;
/** Screens above the view and below its top whose blocks keep the editor's rule from the start. */
const SCREENS_ABOVE = 1;
const SCREENS_BELOW = 3;

/** How long after the page is shown the rest of its lines wait, unless the writer starts on it. */
const SETTLE_MS = 500;
const INPUTS = ['keydown', 'pointerdown', 'wheel'];

export interface LinesInViewOptions {
  /** Asked between tasks: false leaves the rest to the page that came since. */
  wanted: () => boolean;
  /** The 0-based index of the block holding the caret. */
  caretBlock: () => number;
}

let puts = 0;

/** Runs `put`, which puts a page into the view, with the lines out of view laid out cheaply until the page is shown. */
export function putInWithLinesInView(view: EditorView, put: () => void, options: LinesInViewOptions): Promise<void> {
  const lines = new OpeningLines(view);
  const mark = `in-view-${++puts}`;
  quietly(view, () => {
    view.dom.setAttribute(COLLAPSED, mark);
    // the view gives the page's blocks the elements of the page before where it can: their marks
    // would keep a whole new page's lines
    for (const block of view.dom.children) if (block.hasAttribute(KEPT)) block.removeAttribute(KEPT);
  });
  put();
  keepAroundView(view, options.caretBlock());
  return (async () => {
    try {
      await afterFrame();
      await settled(view.dom);
      await lines.restore(options);
    } finally {
      lines.drop();
      // the collapsing's mark is ours until another page's load takes it over or ends it
      if (view.dom.getAttribute(COLLAPSED) === mark) view.dom.removeAttribute(COLLAPSED);
    }
  })();
}

/**
 * Resolves once the page has been shown a while, or at the writer's first key or click in it: the
 * frames just after a page comes in (a dialog closing over it, the first scroll) are not held up
 * by lines nobody is looking at.
 */
function settled(dom: HTMLElement): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      for (const type of INPUTS) dom.removeEventListener(type, done);
      resolve();
    };
    const timer = setTimeout(done, SETTLE_MS);
    for (const type of INPUTS) dom.addEventListener(type, done, { passive: true });
  });
}

/** Blocks from a screen above the view to three below its top, and the caret's, get the editor's rule. */
function keepAroundView(view: EditorView, caret: number): void {
  const blocks = view.dom.children;
  const top = -SCREENS_ABOVE * window.innerHeight;
  const bottom = SCREENS_BELOW * window.innerHeight;
  let low = 0;
  let high = blocks.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (blocks[mid].getBoundingClientRect().bottom > top) high = mid;
    else low = mid + 1;
  }
  const kept: Element[] = [];
  for (let i = low; i < blocks.length && blocks[i].getBoundingClientRect().top < bottom; i += 1) kept.push(blocks[i]);
  if (blocks[caret]) kept.push(blocks[caret]);
  quietly(view, () => {
    for (const block of kept) block.setAttribute(KEPT, '');
  });
}

/** Marks blocks without the view reading the change as the writer's. */
function quietly(view: EditorView, change: () => void): void {
  // the view's own way of changing its DOM unobserved; not in its published types
  const observer = (view as unknown as { domObserver?: { stopped?: (f: () => void) => void } }).domObserver;
  if (observer?.stopped) observer.stopped(change);
  else change();
}

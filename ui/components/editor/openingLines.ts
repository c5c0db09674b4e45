// Where every block of a long page is laid out (the shell's engine), a line that keeps its spaces,
// as the editor's lines do, costs several times what one with its spaces collapsed does. While the
// page opens, blocks below its first screens are laid out with their spaces collapsed; once it is
// open they get the editor's own rule back a few at a time, the one at the caret and those in view
// first. Collapsing moves a line's end by a space at most, and only in blocks nobody is looking at.
import type { EditorView } from '@tiptap/pm/view';
import { afterFrame } from './pageLoading';

/** On the editor's element: its blocks not marked `KEPT` are laid out with their spaces collapsed (the style sheet's rule). */
export const COLLAPSED = 'data-spaces-collapsed';
/** On a block: it has the editor's own rule. Marking a block is cheap; marking the editor's element
 * is cheap too, but changing the mark of each of thousands of blocks at once costs seconds. */
export const KEPT = 'data-spaces-kept';
/** How long a task of giving blocks their rule back may take. */
const RESTORE_BUDGET_MS = 40;
/** How long after the writer's last key, click or scroll the blocks out of view wait. */
const QUIET_MS = 400;
/** Blocks given their rule back around the caret, and from the top of the view down. */
const AROUND_CARET = 4;
const IN_VIEW = 40;
/** The first screens keep the editor's rule from the start. */
const SCREENS_KEPT = 3;

export interface RestoreOptions {
  /** Asked between tasks: false leaves the rest as it is (the page went). */
  wanted: () => boolean;
  /** The 0-based index of the block holding the caret. */
  caretBlock: () => number;
}

let opened = 0;

export class OpeningLines {
  private readonly id = String(++opened);
  /** Blocks before this index keep the editor's rule from the start; null until the first piece is in. */
  private from: number | null = null;
  private lastInput = 0;
  private readonly noteInput = () => {
    this.lastInput = performance.now();
  };

  constructor(private readonly view: EditorView) {
    for (const type of ['keydown', 'pointerdown', 'wheel']) view.dom.addEventListener(type, this.noteInput, { passive: true });
  }

  private get blocks(): HTMLCollection {
    return this.view.dom.children;
  }

  /** Blocks shown from now on, and those of the first piece below the first screens, are laid out cheaply. */
  collapseBelowFirstScreens(): void {
    const blocks = this.blocks;
    const below = this.view.dom.getBoundingClientRect().top + SCREENS_KEPT * window.innerHeight;
    let i = 0;
    while (i < blocks.length && blocks[i].getBoundingClientRect().top <= below) i += 1;
    this.from = i;
    this.quietly(() => {
      for (let k = 0; k < i; k += 1) blocks[k].setAttribute(KEPT, '');
      // the view ignores changes of its own element's attributes
      this.view.dom.setAttribute(COLLAPSED, this.id);
    });
  }

  /** Gives every block the editor's rule back, a task at a time, then ends. */
  async restore({ wanted, caretBlock }: RestoreOptions): Promise<void> {
    let chunk = 20;
    // the next block to look at from the top down
    let next = this.from ?? 0;
    // not in the task that ends the opening, which already draws the page without its progress;
    // a page gone meanwhile has no frame to wait for
    if (!wanted()) return;
    await afterFrame();
    while (wanted()) {
      const blocks = this.blocks;
      const caret = caretBlock();
      let range: [number, number] | null = null;
      let front = false;
      if (this.collapsedAt(caret)) range = [caret - AROUND_CARET, caret + AROUND_CARET];
      else if (performance.now() - this.lastInput < QUIET_MS) {
        await new Promise((resolve) => setTimeout(resolve, QUIET_MS / 4));
        continue;
      } else {
        const top = this.topInView();
        if (top !== null && this.anyCollapsed(top, top + IN_VIEW)) range = [top, top + IN_VIEW];
        else {
          while (next < blocks.length && !this.collapsedAt(next)) next += 1;
          if (next >= blocks.length) break;
          range = [next, next + chunk - 1];
          front = true;
        }
      }
      const start = performance.now();
      const first = Math.max(0, range[0]);
      let last = Math.min(blocks.length - 1, range[1]);
      // blocks above the view may take a line more or less: what the writer reads stays in place
      // (the engine keeps no scroll anchor of its own)
      const top = this.topInView();
      // a run from the top down stops short of the view, so that its blocks all lie above it
      if (front && top !== null && first < top && last >= top) last = top - 1;
      const anchor = top !== null && top > last ? blocks[top] : null;
      const anchorAt = anchor?.getBoundingClientRect().top ?? 0;
      this.quietly(() => {
        for (let i = first; i <= last; i += 1) blocks[i].setAttribute(KEPT, '');
      });
      // laid out here, so that the task's cost is known and the next one sized to the budget
      void (blocks[last] as HTMLElement | undefined)?.offsetTop;
      const moved = anchor ? anchor.getBoundingClientRect().top - anchorAt : 0;
      if (moved !== 0) this.scroller()?.scrollBy(0, moved);
      if (front) chunk = Math.max(5, Math.min(500, Math.round((chunk * RESTORE_BUDGET_MS) / Math.max(performance.now() - start, 1))));
      await afterFrame();
    }
  }

  /** Every block has the editor's rule again. */
  drop(): void {
    // every block is kept by now, or belongs to a page that went: nothing is laid out again; the
    // mark may be that of a page opened since
    if (this.view.dom.getAttribute(COLLAPSED) === this.id) this.quietly(() => this.view.dom.removeAttribute(COLLAPSED));
    for (const type of ['keydown', 'pointerdown', 'wheel']) this.view.dom.removeEventListener(type, this.noteInput);
  }

  private anyCollapsed(first: number, last: number): boolean {
    const blocks = this.blocks;
    for (let i = first; i <= last && i < blocks.length; i += 1) if (this.collapsedAt(i)) return true;
    return false;
  }

  private collapsedAt(index: number): boolean {
    const block = this.blocks[index];
    return !!block && !block.hasAttribute(KEPT) && block.tagName !== 'PRE';
  }

  /** The index of the first block reaching into the window, or null when none does. */
  private topInView(): number | null {
    const blocks = this.blocks;
    let low = 0;
    let high = blocks.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (blocks[mid].getBoundingClientRect().bottom > 0) high = mid;
      else low = mid + 1;
    }
    return low < blocks.length && blocks[low].getBoundingClientRect().top < window.innerHeight ? low : null;
  }

  /** The page's scrolling column: the nearest element around the editor that scrolls. */
  private scroller(): Element | null {
    for (let e = this.view.dom.parentElement; e; e = e.parentElement) {
      const { overflowY } = getComputedStyle(e);
      if (overflowY === 'auto' || overflowY === 'scroll') return e;
    }
    return document.scrollingElement;
  }

  /** Marks blocks without the view reading the change as the writer's. */
  private quietly(change: () => void): void {
    // the view's own way of changing its DOM unobserved; not in its published types
    const observer = (this.view as unknown as { domObserver?: { stopped?: (f: () => void) => void } }).domObserver;
    if (observer?.stopped) observer.stopped(change);
    else change();
  }
}

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EditorView } from '@tiptap/pm/view';
import { COLLAPSED, KEPT } from './openingLines';
import { putInWithLinesInView } from './linesInView';

const BLOCK_HEIGHT = 100;

/** An editor's element whose `put` adds `count` blocks laid out one below the other, scrolled down by `scrolled`. */
function pageOf(count: number, scrolled = 0) {
  const dom = document.createElement('div');
  const rect = (top: number) => ({ top, bottom: top + BLOCK_HEIGHT }) as DOMRect;
  dom.getBoundingClientRect = () => rect(-scrolled);
  document.body.append(dom);
  const collapsedWhenPut: (string | null)[] = [];
  // as the view does, the elements there are take the new page's blocks
  const put = () => {
    collapsedWhenPut.push(dom.getAttribute(COLLAPSED));
    for (let i = 0; i < count; i += 1) {
      const p = dom.children[i] ?? dom.appendChild(document.createElement('p'));
      p.textContent = `block ${i} of page ${collapsedWhenPut.length}`;
      p.getBoundingClientRect = () => rect(i * BLOCK_HEIGHT - scrolled);
    }
  };
  const domObserver = { stopped: (f: () => void) => f() };
  return {
    view: { dom, domObserver } as unknown as EditorView,
    dom,
    put,
    collapsedWhenPut,
  };
}

const keptIndexes = (dom: HTMLElement) => [...dom.children].flatMap((b, i) => (b.hasAttribute(KEPT) ? [i] : []));
const range = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => from + i);

// a window ten blocks high
const SCREEN_BLOCKS = 10;
beforeEach(() => {
  Object.defineProperty(window, 'innerHeight', {
    value: SCREEN_BLOCKS * BLOCK_HEIGHT,
    configurable: true,
  });
});
afterEach(() => {
  document.body.replaceChildren();
});

describe('a page of many screens put into the editor where every block is laid out', () => {
  it.each([
    {
      where: 'at the top, caret in the first block',
      scrolledBlocks: 0,
      caret: 0,
    },
    {
      where: 'scrolled far down, caret at the top',
      scrolledBlocks: 200,
      caret: 0,
    },
    { where: 'at the top, caret far below', scrolledBlocks: 0, caret: 250 },
  ])(
    "goes in collapsed, with the blocks around the view and the caret's as they are from the first frame ($where)",
    async ({ scrolledBlocks, caret }) => {
      const { view, dom, put, collapsedWhenPut } = pageOf(300, scrolledBlocks * BLOCK_HEIGHT);
      const restoring = putInWithLinesInView(view, put, {
        wanted: () => true,
        caretBlock: () => caret,
      });
      // laid out cheaply as it went in, and in the same task the view's blocks got their own rule
      expect(collapsedWhenPut[0]).toBeTruthy();
      // from a screen above the view to three below its top
      const first = Math.max(0, scrolledBlocks - SCREEN_BLOCKS);
      const last = scrolledBlocks + 3 * SCREEN_BLOCKS;
      const expected = new Set([...range(first, last), caret]);
      expect(keptIndexes(dom)).toEqual([...expected].sort((a, b) => a - b));
      expect(dom.getAttribute(COLLAPSED)).toBeTruthy();
      await restoring;
      expect(keptIndexes(dom)).toEqual(range(0, 300));
      expect(dom.hasAttribute(COLLAPSED)).toBe(false);
    },
  );

  it("lays the lines of a page out cheaply in the elements of one shown before, whose blocks had all got the editor's rule back", async () => {
    const { view, dom, put } = pageOf(300);
    await putInWithLinesInView(view, put, {
      wanted: () => true,
      caretBlock: () => 0,
    });
    expect(keptIndexes(dom)).toEqual(range(0, 300));
    const restoring = putInWithLinesInView(view, put, {
      wanted: () => true,
      caretBlock: () => 0,
    });
    expect(dom.children[299].textContent).toBe('block 299 of page 2');
    expect(keptIndexes(dom)).toEqual(range(0, 3 * SCREEN_BLOCKS));
    await restoring;
    expect(keptIndexes(dom)).toEqual(range(0, 300));
  });

  it('gives the block the writer clicks into far below its rule back without waiting for the page to settle', async () => {
    const { view, dom, put } = pageOf(300);
    let caret = 0;
    const restoring = putInWithLinesInView(view, put, {
      wanted: () => true,
      caretBlock: () => caret,
    });
    // a frame has gone by: the lines nobody looks at wait a while
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(dom.children[250].hasAttribute(KEPT)).toBe(false);
    caret = 250;
    dom.dispatchEvent(new Event('pointerdown'));
    await vi.waitFor(() => expect(dom.children[250].hasAttribute(KEPT)).toBe(true), { timeout: 250, interval: 10 });
    await restoring;
    expect(keptIndexes(dom)).toEqual(range(0, 300));
  });

  it("leaves the collapsing to the page put in since, and ends it when that page's own ended", async () => {
    const { view, dom, put } = pageOf(300);
    let olderWanted = true;
    const older = putInWithLinesInView(view, put, {
      wanted: () => olderWanted,
      caretBlock: () => 0,
    });
    olderWanted = false;
    dom.replaceChildren();
    const newer = putInWithLinesInView(view, put, {
      wanted: () => true,
      caretBlock: () => 0,
    });
    const newerMark = dom.getAttribute(COLLAPSED);
    await older;
    expect(dom.getAttribute(COLLAPSED)).toBe(newerMark);
    await newer;
    expect(dom.hasAttribute(COLLAPSED)).toBe(false);
    expect(keptIndexes(dom)).toEqual(range(0, 300));
  });
});

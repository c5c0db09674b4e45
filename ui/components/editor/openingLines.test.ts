// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import type { EditorView } from '@tiptap/pm/view';
import { COLLAPSED, KEPT, OpeningLines } from './openingLines';

const BLOCK_HEIGHT = 100;

/** An editor's element with blocks laid out one below the other, scrolled down by `scrolled`. */
function pageOf(count: number, scrolled = 0) {
  const dom = document.createElement('div');
  const rect = (top: number) => ({ top, bottom: top + BLOCK_HEIGHT, left: 0, right: 600, width: 600, height: BLOCK_HEIGHT, x: 0, y: top, toJSON: () => ({}) });
  dom.getBoundingClientRect = () => rect(-scrolled);
  const add = (n: number) => {
    for (let i = 0; i < n; i += 1) {
      const p = document.createElement(dom.children.length === 5 ? 'pre' : 'p');
      const index = dom.children.length;
      p.getBoundingClientRect = () => rect(index * BLOCK_HEIGHT - scrolled);
      dom.append(p);
    }
  };
  add(count);
  document.body.append(dom);
  const domObserver = { stopped: (f: () => void) => f() };
  return { view: { dom, domObserver } as unknown as EditorView, dom, add };
}

const kept = (dom: HTMLElement) => [...dom.children].map((b) => b.hasAttribute(KEPT) || b.tagName === 'PRE');

afterEach(() => {
  document.body.replaceChildren();
});

describe('the lines of a long page while it opens', () => {
  it('keeps the first screens as they are, collapses what comes below, then gives every block its own rule back', async () => {
    const screens = Math.ceil((3 * window.innerHeight) / BLOCK_HEIGHT);
    const { view, dom, add } = pageOf(screens + 20);
    const lines = new OpeningLines(view);
    lines.collapseBelowFirstScreens();
    add(300);
    expect(dom.getAttribute(COLLAPSED)).toBeTruthy();
    const before = kept(dom);
    expect(before.slice(0, screens).every(Boolean)).toBe(true);
    expect(before.slice(screens + 2).some(Boolean)).toBe(false);
    // the caret far down the page: its block comes back before any other below the first screens
    const caret = 250;
    const order: number[] = [];
    const observer = new MutationObserver((records) => {
      for (const r of records) if (r.attributeName === KEPT) order.push([...dom.children].indexOf(r.target as Element));
    });
    observer.observe(dom, { subtree: true, attributes: true });
    await lines.restore({ wanted: () => true, caretBlock: () => caret });
    observer.disconnect();
    expect(order[0]).toBe(caret - 4);
    expect(order).toContain(caret);
    expect(kept(dom).every(Boolean)).toBe(true);
    lines.drop();
    expect(dom.hasAttribute(COLLAPSED)).toBe(false);
  });

  it('gives the blocks in view their rule back before those further down', async () => {
    const { view, dom, add } = pageOf(40);
    const lines = new OpeningLines(view);
    lines.collapseBelowFirstScreens();
    add(400);
    // the writer scrolled far down while the page opened
    const top = 300;
    for (const [i, b] of [...dom.children].entries()) b.getBoundingClientRect = () => ({ top: (i - top) * BLOCK_HEIGHT, bottom: (i - top + 1) * BLOCK_HEIGHT }) as DOMRect;
    const first: number[] = [];
    const observer = new MutationObserver((records) => {
      if (!first.length) first.push([...dom.children].indexOf(records[0].target as Element));
    });
    observer.observe(dom, { subtree: true, attributes: true, attributeFilter: [KEPT] });
    await lines.restore({ wanted: () => true, caretBlock: () => 0 });
    observer.disconnect();
    expect(first[0]).toBe(top);
    expect(kept(dom).every(Boolean)).toBe(true);
  });

  it('keeps the lines in view in place while blocks above them take a line more', async () => {
    const { view, dom, add } = pageOf(40);
    const column = document.createElement('div');
    column.style.overflowY = 'auto';
    document.body.append(column);
    column.append(dom);
    let scrolled = 320 * BLOCK_HEIGHT;
    column.scrollBy = ((_x: number, y: number) => {
      scrolled += y;
    }) as typeof column.scrollBy;
    const lines = new OpeningLines(view);
    lines.collapseBelowFirstScreens();
    add(400);
    // blocks well above the view are a line taller with their own rule than collapsed
    const blocks = [...dom.children];
    const height = (b: Element) => (blocks.indexOf(b) < 250 && b.hasAttribute(KEPT) ? BLOCK_HEIGHT + 20 : BLOCK_HEIGHT);
    for (const [i, b] of blocks.entries())
      b.getBoundingClientRect = () => {
        const top = blocks.slice(0, i).reduce((sum, above) => sum + height(above), 0) - scrolled;
        return { top, bottom: top + height(b) } as DOMRect;
      };
    const reading = blocks[320];
    const at = reading.getBoundingClientRect().top;
    await lines.restore({ wanted: () => true, caretBlock: () => 0 });
    expect(kept(dom).every(Boolean)).toBe(true);
    expect(reading.getBoundingClientRect().top).toBe(at);
  });

  it('leaves a page opened since as it is when the one before goes', async () => {
    const { view, dom, add } = pageOf(60);
    const older = new OpeningLines(view);
    older.collapseBelowFirstScreens();
    add(100);
    const newer = new OpeningLines(view);
    newer.collapseBelowFirstScreens();
    let wanted = true;
    const restoring = older.restore({ wanted: () => wanted, caretBlock: () => 0 });
    wanted = false;
    await restoring;
    older.drop();
    expect(dom.hasAttribute(COLLAPSED)).toBe(true);
    newer.drop();
    expect(dom.hasAttribute(COLLAPSED)).toBe(false);
  });
});

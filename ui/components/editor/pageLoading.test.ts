// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { Editor, createDocument } from '@tiptap/core';
import { Fragment } from '@tiptap/pm/model';
import { createEditorExtensions } from './editorExtensions';
import { LAID_OUT_PIECE_LENGTH, pagePieces, showInSteps, type HtmlReader } from './pageLoading';

// jsdom's parser cannot be fed a piece at a time (browsers' can): the body is read at once here
const readAtOnce: HtmlReader = async (html, _length, _wanted, progress) => {
  progress(1);
  return new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
};

// blocks of every kind, inline marks, text straight in the body and line breaks between tags
const blocks = [
  '<h2>The <strong>keeper</strong></h2>\n',
  '<p>He climbed <em>the</em> stairs<br>at dusk, <a href="https://example.com">lamp</a> in hand.</p>',
  '<ul><li><p>oil</p></li><li><p>wick</p></li></ul>',
  'loose words <b>between</b> blocks',
  '<hr>',
  '<blockquote class="user-message"><p>Light it.</p></blockquote>',
  '<pre><code>log 7\n  indented</code></pre>',
  '<details><summary>More</summary><div data-type="detailsContent"><p>hidden</p></div></details>',
  '<p></p>',
];

describe('a long page read in pieces', () => {
  it.each([
    ['many short blocks', Array.from({ length: 60 }, (_, i) => blocks[i % blocks.length]).join('')],
    ['one paragraph longer than a piece', `<p>${'word '.repeat(3000)}</p><p>the end</p>`],
  ])('gives the document the editor makes of it at once: %s', async (_, html) => {
    const editor = new Editor({ extensions: createEditorExtensions(() => '') });
    try {
      const shares: number[] = [];
      const pieces: Fragment[] = [];
      for await (const piece of pagePieces(html, editor.schema, editor.options.parseOptions ?? {}, {
        wanted: () => true,
        progress: (s) => shares.push(s),
        read: readAtOnce,
        pieceLength: 200,
      })) {
        pieces.push(piece);
      }
      expect(pieces.length).toBeGreaterThan(1);
      const whole = createDocument(html, editor.schema, editor.options.parseOptions);
      const joined = pieces.flatMap((piece) => piece.content.map((block) => block.toJSON()));
      expect(joined).toEqual(whole.toJSON().content);
      // the share done only grows, up to all of it
      expect(shares).toEqual([...shares].sort((a, b) => a - b));
      expect(shares.at(-1)).toBe(1);
    } finally {
      editor.destroy();
    }
  });

  it('stops once the page is no longer wanted', async () => {
    const editor = new Editor({ extensions: createEditorExtensions(() => '') });
    let wanted = true;
    let pieces = 0;
    for await (const piece of pagePieces('<p>line</p>'.repeat(500), editor.schema, {}, { wanted: () => wanted, read: readAtOnce, pieceLength: 100 })) {
      expect(piece.childCount).toBeGreaterThan(0);
      pieces++;
      wanted = false;
    }
    expect(pieces).toBe(1);
    editor.destroy();
  });
});

describe('a long page shown in steps', () => {
  // each step costs 1 ms per block of the whole page shown so far, as the editor's update and the
  // engine's frame do; reading a piece costs 2 ms
  it.each([{ skipsLayout: true }, { skipsLayout: false }])('shows every block once and in order, in far fewer steps than pieces where a step costs the page: skips layout $skipsLayout', async ({ skipsLayout }) => {
    const editor = new Editor({ extensions: createEditorExtensions(() => '') });
    try {
      let clock = 0;
      let shownBlocks = 0;
      const steps: number[] = [];
      const text: string[] = [];
      const line = 'x'.repeat(1000);
      async function* pieces() {
        for (let i = 0; i < 400; i++) {
          clock += 2;
          yield Fragment.from(editor.schema.nodes.paragraph.create(null, editor.schema.text(`${i} ${line}`)));
        }
      }
      await showInSteps(
        pieces(),
        (blocks) => {
          steps.push(blocks.size);
          blocks.forEach((b) => text.push(b.textContent));
          shownBlocks += blocks.childCount;
          clock += shownBlocks;
        },
        { skipsLayout, frame: async () => {}, now: () => clock },
      );
      expect(text).toEqual(Array.from({ length: 400 }, (_, i) => `${i} ${line}`));
      if (skipsLayout) expect(steps.length).toBeLessThan(400 / 4);
      // where every line is laid out, a step never holds more than a piece's worth of them
      else expect(Math.max(...steps)).toBeLessThanOrEqual(LAID_OUT_PIECE_LENGTH);
    } finally {
      editor.destroy();
    }
  });

  // lines laid out cheaply: a step costs 20 ms for the page and 1 ms per 4,000 characters of its own
  it('where lines cost little, shows in steps far longer than a piece that stay within the budget', async () => {
    const editor = new Editor({ extensions: createEditorExtensions(() => '') });
    try {
      let clock = 0;
      const costs: number[] = [];
      const text: string[] = [];
      const line = 'x'.repeat(1000);
      async function* pieces() {
        for (let i = 0; i < 2000; i++) {
          clock += 0.5;
          yield Fragment.from(editor.schema.nodes.paragraph.create(null, editor.schema.text(`${i} ${line}`)));
        }
      }
      await showInSteps(
        pieces(),
        (blocks) => {
          blocks.forEach((b) => text.push(b.textContent));
          const cost = 20 + blocks.size / 4000;
          costs.push(cost);
          clock += cost;
        },
        { skipsLayout: false, cheapLines: true, frame: async () => {}, now: () => clock },
      );
      expect(text).toEqual(Array.from({ length: 2000 }, (_, i) => `${i} ${line}`));
      // a third of the steps of half a piece each, or fewer
      expect(costs.length).toBeLessThan((2000 * 1000) / LAID_OUT_PIECE_LENGTH / 3);
      expect(Math.max(...costs)).toBeLessThan(200);
    } finally {
      editor.destroy();
    }
  });

  it('goes on without waiting for frames in a page the engine draws none for (hidden)', async () => {
    const editor = new Editor({ extensions: createEditorExtensions(() => '') });
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    // no frame and no timer comes while the steps go on
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    try {
      let shown = 0;
      async function* pieces() {
        for (let i = 0; i < 20; i++) yield Fragment.from(editor.schema.nodes.paragraph.create(null, editor.schema.text(`${i} ${'x'.repeat(40 * 1024)}`)));
      }
      await showInSteps(pieces(), (blocks) => (shown += blocks.childCount), { skipsLayout: false });
      expect(shown).toBe(20);
    } finally {
      vi.useRealTimers();
      visibility.mockRestore();
      editor.destroy();
    }
  });
});

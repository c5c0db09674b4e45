// The first frame of a project just opened: the page is laid out in its own face and the tree
// beside it holds the project's rows, so that neither the page's lines nor the tree change once
// the writer sees them.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startHarness, type Harness } from '../lib/harness.ts';
import { newWriter, openCloudProject, openSignedIn, storeCloudProject } from '../lib/writer.ts';

let harness: Harness;
beforeAll(async () => {
  harness = await startHarness();
});
afterAll(async () => {
  await harness?.stop();
});

const WORDS = ['the', 'harbour', 'light', 'turned', 'over', 'grey', 'water', 'while', 'gulls', 'waited', 'on', 'salt', 'rails'];
// enough lines that another face's widths wrap them differently
const CONTENT = Array.from({ length: 30 }, (_, p) => `<p>${Array.from({ length: 80 }, (_, i) => WORDS[(p + i * 7) % WORDS.length]).join(' ')}.</p>`)
  .concat('<p>The chapter ends here.</p>')
  .join('');

describe('a cloud project opened after the sign-in', () => {
  it('shows its page in its own face with the tree beside it from the first frame that shows the page', async () => {
    const writer = await newWriter(harness);
    const page = (title: string, order: number, content: string) => ({ id: crypto.randomUUID(), title, content, order, parentId: null, expanded: true });
    await storeCloudProject(harness, writer.idToken, 'First Frame', [page('Chapter 1', 0, CONTENT), page('Chapter 2', 1, '<p>Later.</p>')], {});
    const { page: app } = await openSignedIn(harness, { writer });

    // looked at in each frame, before the engine draws it: the first one whose editor holds the
    // page, with the width its face gives the page's first words
    const firstFrame = app.evaluate(
      (last) =>
        new Promise<{ rows: string[]; width: number }>((resolve) => {
          const look = () => {
            const editor = document.querySelector('.tiptap');
            if (!editor?.textContent?.includes(last)) return requestAnimationFrame(look);
            const rows = [...document.querySelectorAll('#files [data-file-id] .file-title')].map((t) => (t.firstChild?.textContent ?? '').trim());
            const words = document.createRange();
            words.setStart(editor.querySelector('p')!.firstChild!, 0);
            words.setEnd(editor.querySelector('p')!.firstChild!, 60);
            resolve({ rows, width: words.getBoundingClientRect().width });
          };
          requestAnimationFrame(look);
        }),
      'The chapter ends here.',
    );
    await openCloudProject(app, 'First Frame');
    const first = await firstFrame;
    // once each face the page asked for has come and been drawn
    const settledWidth = await app.evaluate(async () => {
      await document.fonts.ready;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const words = document.createRange();
      const text = document.querySelector('.tiptap p')!.firstChild!;
      words.setStart(text, 0);
      words.setEnd(text, 60);
      return words.getBoundingClientRect().width;
    });
    expect(first).toEqual({ rows: ['Chapter 1', 'Chapter 2', 'Trash Bin'], width: settledWidth });
  });
});

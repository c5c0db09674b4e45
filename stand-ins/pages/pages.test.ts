// The outside pages as the application meets them: the board shows what it was given, escaped,
// and only for its own key; the demos carry the script that plays them.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BOARD_KEY, startOutsidePages, type OutsidePages } from './index.ts';

let pages: OutsidePages;
beforeAll(async () => {
  pages = await startOutsidePages();
});
afterAll(async () => {
  await pages?.close();
});

const get = async (path: string) => {
  const answer = await fetch(pages.url + path);
  return { status: answer.status, type: answer.headers.get('content-type'), text: await answer.text() };
};

describe('outside pages', () => {
  it('the board shows the writer it was given, escaped, as the real board reads the address', async () => {
    const name = encodeURIComponent('Tom & <b>Jerry</b>+1');
    const board = await get(`/board?api_key=${BOARD_KEY}&is_embed=true&user_id=u-1&user_email=t%2Bj%40example.com&user_name=${name}`);
    expect(board.status).toBe(200);
    expect(board.type).toContain('text/html');
    expect(board.text).toContain('<h1>Feedback board</h1>');
    expect(board.text).toContain('<dd data-key="user_name">Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;+1</dd>');
    expect(board.text).toContain('<dd data-key="user_email">t+j@example.com</dd>');
    expect(board.text).not.toContain('<b>Jerry');
  });

  it.each([
    ['the board with another key', `/board?api_key=00000000-0000-0000-0000-000000000000`, 403, 'Unknown board'],
    ['the roadmap without a key', '/roadmap', 403, 'Unknown board'],
    ['the roadmap', `/roadmap?api_key=${BOARD_KEY}&user_name=Ann`, 200, 'Development Roadmap'],
    ['the chat invitation', '/chat/invite', 200, 'Join the Tolvane community'],
    ['a demo', '/demos/3', 200, 'Tutorial demo 3'],
    ['a demo that does not exist', '/demos/9', 404, 'Not found'],
  ])('%s', async (_name, path, status, text) => {
    const answer = await get(path);
    expect(answer.status).toBe(status);
    expect(answer.text).toContain(text);
  });

  it('names four demos, one per tutorial from the second on', () => {
    expect(pages.demoUrls).toEqual([2, 3, 4, 5].map((n) => `${pages.url}/demos/${n}`));
  });
});

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startContentServer, type ContentServer } from '../../stand-ins/content/index.ts';
import { createContentClient, readNews, toNewsItem } from './contentServer';
import { forgetNewsRead, readNewsOnce } from '../components/frame/toolbarMessages';

let content: ContentServer;

beforeAll(async () => {
  content = await startContentServer({ port: 0 });
});
afterAll(async () => {
  await content?.close();
});
beforeEach(() => {
  content.reset();
  forgetNewsRead();
});
afterEach(() => vi.restoreAllMocks());

async function failNextNewsRead() {
  await fetch(`${content.baseUrl}/__control/script`, {
    method: 'POST',
    body: JSON.stringify({ path: 'items/News', answer: { status: 503, body: { errors: [{ message: 'Service Unavailable' }] } } }),
  });
}

describe('reading the news', () => {
  it('asks for at most five items and keeps the server order and fields', async () => {
    const news = await readNews(createContentClient(content.baseUrl));
    expect(news.map((item) => item.id)).toEqual([1, 2, 3]);
    expect(news[1]).toEqual({
      id: 2,
      title: 'Local models with Ollama',
      subtitle: null,
      date_created: '2026-12-05T14:00:00.000Z',
      content: expect.stringContaining('Ollama'),
    });
    expect(content.control.log.at(-1)?.query).toMatchObject({ limit: '5' });
  });

  it('reads once per page life, and a failure is logged and gives no news', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await failNextNewsRead();
    const read = () => readNews(createContentClient(content.baseUrl));
    expect(await readNewsOnce(read)).toEqual([]);
    expect(errors).toHaveBeenCalledWith('Failed to fetch news:', expect.anything());
    // the server answers again, but the page does not ask a second time
    expect(await readNewsOnce(read)).toEqual([]);
    expect(content.control.log.filter((entry) => entry.path?.includes('items/News'))).toHaveLength(1);
  });
});

describe('checking a news item from the server', () => {
  it.each([
    [{ id: 7, title: 'T', subtitle: 5, date_created: null }, { id: 7, title: 'T', subtitle: null, date_created: null, content: null }],
    [{ id: 'x', title: 'T', content: '# Hi', extra: true }, { id: 'x', title: 'T', subtitle: null, date_created: null, content: '# Hi' }],
    [{ id: 7 }, null],
    [{ title: 'no id' }, null],
    ['a text', null],
    [null, null],
  ])('%j becomes %j', (raw, expected) => {
    expect(toNewsItem(raw)).toEqual(expected);
  });
});

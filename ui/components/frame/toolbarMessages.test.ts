// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h, nextTick } from 'vue';
import { mount } from '@vue/test-utils';
import type { NewsItem } from '../../services/contentServer';
import {
  DISMISSED_HINTS_KEY,
  buildHintMessages,
  messagesButtonLook,
  newsCaption,
  roadmapUrl,
  useDismissedHints,
  writingStyleTooBrief,
} from './toolbarMessages';

const news = (id: number, extra: Partial<NewsItem> = {}): NewsItem => ({
  id,
  title: `News ${id}`,
  subtitle: null,
  date_created: null,
  content: null,
  ...extra,
});
const fixedDate = (iso: string) => `on ${iso.slice(0, 10)}`;

describe('caption of a news entry', () => {
  it.each([
    [{ subtitle: 'Sub', date_created: '2026-12-01T10:00:00Z' }, 'Sub • on 2026-12-01'],
    [{ subtitle: null, date_created: '2026-12-01T10:00:00Z' }, 'on 2026-12-01'],
    [{ subtitle: 'Sub', date_created: null }, 'Sub'],
    [{ subtitle: null, date_created: null }, ''],
  ])('%j reads %j', (fields, expected) => {
    expect(newsCaption(news(1, fields), fixedDate)).toBe(expected);
  });

  it('takes an unreadable date as no date', () => {
    expect(newsCaption(news(1, { subtitle: 'Sub', date_created: 'soon' }))).toBe('Sub');
  });
});

describe('the writing style tip', () => {
  it.each([
    ['', false],
    ['x'.repeat(99), true],
    ['x'.repeat(100), false],
  ])('a style of %j characters shows it: %s', (value, expected) => {
    expect(writingStyleTooBrief([{ title: 'Other', value: 'x' }, { title: 'WritingStyle', value }])).toBe(expected);
  });

  it('is absent without the variable', () => {
    expect(writingStyleTooBrief([{ title: 'writingstyle', value: 'short' }])).toBe(false);
  });
});

describe('the messages list', () => {
  const openVariables = vi.fn();

  it('lists undismissed news in order, then the tip, which ignores the dismissed list', () => {
    const list = buildHintMessages({
      news: [news(1), news(2, { subtitle: 'Two' }), news(3)],
      dismissed: ['news-2', 'writing-style-brief'],
      variables: [{ title: 'WritingStyle', value: 'Terse.' }],
      openVariables,
      formatDate: fixedDate,
    });
    expect(list.map((m) => [m.id, m.type, m.dismissible])).toEqual([
      ['news-1', 'news', true],
      ['news-3', 'news', true],
      ['writing-style-brief', 'tip', false],
    ]);
    expect(list[2]).toMatchObject({ message: 'Writing style description too brief', icon: 'mdi-lightbulb-outline', color: 'warning' });
    list[2].action();
    expect(openVariables).toHaveBeenCalledOnce();
  });

  it('renders news content through the sanitiser, and missing content as empty', () => {
    const [withHtml, empty] = buildHintMessages({
      news: [news(1, { content: '**bold** <img src=x onerror="alert(1)"><script>alert(2)</script>' }), news(2)],
      dismissed: [],
      variables: [],
      openVariables,
    });
    const shown = document.createElement('div');
    shown.innerHTML = withHtml.content ?? '';
    expect(shown.querySelector('strong')?.textContent).toBe('bold');
    // the markup of the news arrives as text, not as elements
    expect(shown.querySelector('img, script')).toBeNull();
    expect(shown.textContent).toContain('<img src=x');
    expect(empty.content).toBe('');
  });

  it.each([
    { count: 0, look: { flat: true, color: undefined, icon: 'mdi-message-badge', label: '0 messages' } },
    { count: 1, look: { flat: false, color: 'info', icon: 'mdi-newspaper', label: 'News 1' } },
    { count: 3, look: { flat: false, color: 'primary', icon: 'mdi-message-badge', label: '3 messages' } },
  ])('its button with $count entries', ({ count, look }) => {
    const list = buildHintMessages({
      news: [1, 2, 3].slice(0, count).map((id) => news(id)),
      dismissed: [],
      variables: [],
      openVariables,
    });
    expect(messagesButtonLook(list)).toEqual(look);
  });
});

describe('dismissed hints', () => {
  beforeEach(() => localStorage.clear());

  function probe() {
    let hints!: ReturnType<typeof useDismissedHints>;
    const wrapper = mount(
      defineComponent({
        setup() {
          hints = useDismissedHints();
          return () => h('div');
        },
      }),
    );
    return { hints, wrapper };
  }

  it('are kept once each in local storage and survive a restart', async () => {
    const first = probe();
    first.hints.dismiss('news-1');
    first.hints.dismiss('news-1');
    await nextTick();
    expect(JSON.parse(localStorage.getItem(DISMISSED_HINTS_KEY) ?? 'null')).toEqual(['news-1']);
    first.wrapper.unmount();
    expect(probe().hints.dismissed.value).toEqual(['news-1']);
  });

  it('are cleared by the reset', async () => {
    localStorage.setItem(DISMISSED_HINTS_KEY, JSON.stringify(['news-1', 'news-2']));
    const { hints } = probe();
    hints.reset();
    await nextTick();
    expect([hints.dismissed.value, localStorage.getItem(DISMISSED_HINTS_KEY)]).toEqual([[], '[]']);
  });

  it('count as none when the stored value is not a list', () => {
    localStorage.setItem(DISMISSED_HINTS_KEY, '{"news-1":true}');
    expect(probe().hints.dismissed.value).toEqual([]);
  });
});

describe('the roadmap address', () => {
  it('carries the board key and the user, each percent-encoded', () => {
    const url = roadmapUrl('https://board.example/', 'key-1', { uid: 'u 1', email: 'a+b@example.test', displayName: 'Ann & Bo' });
    expect(url).toBe('https://board.example/roadmap?api_key=key-1&user_id=u%201&user_email=a%2Bb%40example.test&user_name=Ann%20%26%20Bo');
  });

  it('is missing while the board is not configured', () => {
    expect(roadmapUrl('', 'key', null)).toBeNull();
  });
});

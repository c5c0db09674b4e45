// The toolbar's messages list: news from the content server and tips about the open project,
// with the writer's dismissals kept in local storage.
import { computed } from 'vue';
import { useLocalStorage } from '@vueuse/core';
import { readNews, type NewsItem } from '../../services/contentServer';
import type { ProjectVariable } from '../../lib/types';
import { renderMarkdown } from '../../lib/conversions';

export interface HintMessage {
  id: string;
  type: 'news' | 'tip';
  message: string;
  icon: string;
  color: string;
  tooltip: string;
  /** For news: the content rendered from Markdown (sanitised). */
  content?: string;
  dismissible: boolean;
  action: () => void;
}

export const DISMISSED_HINTS_KEY = 'dismissed-hints';
export const WRITING_STYLE_TIP_ID = 'writing-style-brief';
export const WRITING_STYLE_MIN_LENGTH = 100;
export const WRITING_STYLE_TIP =
  'Your $WritingStyle is less than 100 characters. Click to add more detail for better & more personalised AI results.';

export type DateFormatter = (isoText: string) => string | null;

/** The date in the writer's local date-and-time format; null when the text is no date. */
export const localDateTime: DateFormatter = (isoText) => {
  const date = new Date(isoText);
  return Number.isNaN(date.getTime()) ? null : date.toLocaleString();
};

/** Subtitle, " • " when both are known, and the date. */
export function newsCaption(item: NewsItem, formatDate: DateFormatter = localDateTime): string {
  const subtitle = item.subtitle ?? '';
  const date = item.date_created ? formatDate(item.date_created) : null;
  if (!date) return subtitle;
  return `${subtitle}${subtitle ? ' • ' : ''}${date}`.trim();
}

export const newsHintId = (item: NewsItem) => `news-${item.id}`;

/** True when the project's writing style is set but too short to guide the AI well. */
export function writingStyleTooBrief(variables: readonly ProjectVariable[]): boolean {
  const style = variables.find((variable) => variable.title === 'WritingStyle');
  const value = typeof style?.value === 'string' ? style.value : '';
  return value !== '' && value.length < WRITING_STYLE_MIN_LENGTH;
}

export interface HintSources {
  news: readonly NewsItem[];
  dismissed: readonly string[];
  variables: readonly ProjectVariable[];
  openVariables: () => void;
  formatDate?: DateFormatter;
}

export function buildHintMessages(sources: HintSources): HintMessage[] {
  const messages: HintMessage[] = sources.news
    .filter((item) => !sources.dismissed.includes(newsHintId(item)))
    .map((item) => ({
      id: newsHintId(item),
      type: 'news',
      message: item.title,
      icon: 'mdi-newspaper',
      color: 'info',
      tooltip: newsCaption(item, sources.formatDate),
      content: renderMarkdown(item.content ?? ''),
      dismissible: true,
      action: () => {},
    }));
  if (writingStyleTooBrief(sources.variables)) {
    messages.push({
      id: WRITING_STYLE_TIP_ID,
      type: 'tip',
      message: 'Writing style description too brief',
      icon: 'mdi-lightbulb-outline',
      color: 'warning',
      tooltip: WRITING_STYLE_TIP,
      dismissible: false,
      action: sources.openVariables,
    });
  }
  return messages;
}

export interface MessagesButtonLook {
  flat: boolean;
  color: string | undefined;
  icon: string;
  label: string;
}

export function messagesButtonLook(messages: readonly HintMessage[]): MessagesButtonLook {
  const [only] = messages;
  if (messages.length === 1) return { flat: false, color: only.color, icon: only.icon, label: only.message };
  return {
    flat: messages.length === 0,
    color: messages.length === 0 ? undefined : 'primary',
    icon: 'mdi-message-badge',
    label: `${messages.length} messages`,
  };
}

/** The ids of dismissed entries, shared with every other tab of this origin. */
export function useDismissedHints() {
  const stored = useLocalStorage<string[]>(DISMISSED_HINTS_KEY, []);
  // a hand-edited value that is not a list counts as nothing dismissed
  const dismissed = computed(() => (Array.isArray(stored.value) ? stored.value.filter((id) => typeof id === 'string') : []));
  return {
    dismissed,
    dismiss(id: string) {
      if (!dismissed.value.includes(id)) stored.value = [...dismissed.value, id];
    },
    reset() {
      stored.value = [];
    },
  };
}

let newsRead: Promise<NewsItem[]> | null = null;

/** The news, read once per page life; a failure is logged and gives none. */
export function readNewsOnce(read: () => Promise<NewsItem[]> = readNews): Promise<NewsItem[]> {
  newsRead ??= read().catch((error: unknown) => {
    console.error('Failed to fetch news:', error);
    return [];
  });
  return newsRead;
}

/** Forgets the news read, as a page reload does. */
export function forgetNewsRead(): void {
  newsRead = null;
}

export interface RoadmapUser {
  uid: string;
  email: string | null;
  displayName: string | null;
}

/** The feature-voting board's roadmap for this user; null while the board is not configured. */
export function roadmapUrl(baseUrl: string, apiKey: string, user: RoadmapUser | null): string | null {
  if (!baseUrl) return null;
  const query = [
    ['api_key', apiKey],
    ['user_id', user?.uid ?? ''],
    ['user_email', user?.email ?? ''],
    ['user_name', user?.displayName ?? ''],
  ]
    .map(([key, value]) => `${key}=${encodeURIComponent(value)}`)
    .join('&');
  return `${baseUrl.replace(/\/+$/, '')}/roadmap?${query}`;
}

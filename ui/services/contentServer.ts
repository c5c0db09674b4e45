// Reads of the content server that the frame needs. The server is outside this system, so every
// item is checked where it enters and only the fields the page uses are kept.
import { createDirectus, readItems, rest, type RestClient } from '@directus/sdk';
import { directusClient } from '../boot/directusClient';

/** An item of the collection "News"; `content` is Markdown. */
export interface NewsItem {
  id: number | string;
  title: string;
  subtitle: string | null;
  date_created: string | null;
  content: string | null;
}

// The collections are untyped for the client: their shape is checked here instead.
type UntypedSchema = Record<string, Record<string, unknown>[]>;
export type ContentClient = RestClient<UntypedSchema>;

export const NEWS_LIMIT = 5;

/** A client without sign-in on another server (tests point it at the stand-in). */
export function createContentClient(baseUrl: string): ContentClient {
  return createDirectus<UntypedSchema>(baseUrl).with(rest());
}

const optionalText = (value: unknown): string | null => (typeof value === 'string' ? value : null);

/** The item as the page uses it, or null when it lacks an id or a title. */
export function toNewsItem(raw: unknown): NewsItem | null {
  if (!raw || typeof raw !== 'object') return null;
  const item = raw as Record<string, unknown>;
  const id = item.id;
  if (!((typeof id === 'number' && Number.isFinite(id)) || (typeof id === 'string' && id !== ''))) return null;
  if (typeof item.title !== 'string') return null;
  return {
    id,
    title: item.title,
    subtitle: optionalText(item.subtitle),
    date_created: optionalText(item.date_created),
    content: optionalText(item.content),
  };
}

/** The first news items in the server's order. */
export async function readNews(client: ContentClient = directusClient as unknown as ContentClient): Promise<NewsItem[]> {
  const items: unknown = await client.request(readItems('News', { limit: NEWS_LIMIT }));
  if (!Array.isArray(items)) return [];
  return items.map(toNewsItem).filter((item): item is NewsItem => item !== null);
}

// Reads of the content server that the frame needs. The server is outside this system, so every
// item is checked where it enters and only the fields the page uses are kept.
import { authentication, createDirectus, createItem, readItems, rest, updateItem, type AuthenticationClient, type RestClient } from '@directus/sdk';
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

// --- shared prompts, written by the sync account -------------------------------------------

/** An item of the collection "Prompts" as sharing writes it; `data` is the exported prompt's JSON text. */
export interface SharedPromptItem {
  promptId: string;
  name: string;
  data: string;
  created_by: string;
}

export type SyncClient = ContentClient & AuthenticationClient<UntypedSchema>;

/** A client that signs in; its tokens live in memory only, for the page's life. */
export function createSyncClient(baseUrl: string): SyncClient {
  return createDirectus<UntypedSchema>(baseUrl).with(authentication('json')).with(rest());
}

/** The server id of the shared prompt with this prompt id, or null when none was shared. */
export async function findSharedPrompt(client: ContentClient, promptId: string): Promise<number | string | null> {
  const items: unknown = await client.request(readItems('Prompts', { filter: { promptId: { _eq: promptId } }, fields: ['id'], limit: 1 }));
  const id = Array.isArray(items) ? (items[0] as Record<string, unknown> | undefined)?.id : undefined;
  return typeof id === 'number' || (typeof id === 'string' && id !== '') ? id : null;
}

export async function createSharedPrompt(client: ContentClient, item: SharedPromptItem): Promise<void> {
  await client.request(createItem('Prompts', { ...item }));
}

export async function updateSharedPrompt(client: ContentClient, id: number | string, item: SharedPromptItem): Promise<void> {
  await client.request(updateItem('Prompts', id, { ...item }));
}

/** The message of a refused content-server call (the server sends a list of errors). */
export function contentErrorMessage(error: unknown): string | null {
  if (error instanceof Error) return error.message || null;
  const errors = (error as { errors?: unknown } | null)?.errors;
  const first = Array.isArray(errors) ? (errors[0] as { message?: unknown } | undefined)?.message : undefined;
  return typeof first === 'string' && first ? first : null;
}

// Reads of the marketplace collections for installing items. Unchecked server data is turned
// into records at the edge; the writes of prompt sharing are not here.
import { readItem, readItems } from '@directus/sdk';
import { directusClient } from '../boot/directusClient';
import { sharedPromptRecords, toHubItem, type HubCollection, type HubItem } from '../lib/hubImport';
import type { ContentClient } from './contentServer';

const defaultClient = () => directusClient as unknown as ContentClient;

/** One item by id; null when the server answers without one. A refused read rejects. */
export async function readHubItem(
  collection: HubCollection,
  id: number | string,
  client: ContentClient = defaultClient(),
): Promise<HubItem | null> {
  const raw: unknown = await client.request(readItem(collection, id));
  return toHubItem(raw);
}

/** Whether the server refused to show the item (403): for the public role a draft or withdrawn item. */
export function isRefusedRead(error: unknown): boolean {
  const answer = error as { response?: { status?: unknown }; errors?: { extensions?: { code?: unknown } }[] } | null;
  return answer?.response?.status === 403 || answer?.errors?.[0]?.extensions?.code === 'FORBIDDEN';
}

/** The `data` of the shared prompts with these ids, in the server's order. */
export async function readSharedPrompts(promptIds: string[], client: ContentClient = defaultClient()): Promise<unknown[]> {
  if (promptIds.length === 0) return [];
  const items: unknown = await client.request(
    readItems('Prompts', { filter: { promptId: { _in: promptIds } }, limit: -1 }),
  );
  if (!Array.isArray(items)) return [];
  return items.flatMap((item: unknown) =>
    item && typeof item === 'object' ? sharedPromptRecords((item as Record<string, unknown>).data) : [],
  );
}

/** The published items of a hub page, sorted as the server keeps them; the models of one type only. */
export async function readHubItems(
  collection: HubCollection,
  modelCategory: string | null = null,
  client: ContentClient = defaultClient(),
): Promise<HubItem[]> {
  const filter: Record<string, unknown> = { status: { _eq: 'published' } };
  if (collection === 'Models' && modelCategory) filter.category = { _eq: modelCategory };
  const items: unknown = await client.request(readItems(collection, { filter, sort: ['sort', 'id'], limit: -1 }));
  if (!Array.isArray(items)) return [];
  return items.map(toHubItem).filter((item): item is HubItem => item !== null);
}

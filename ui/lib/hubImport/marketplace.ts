// Pure rules of the marketplace pages: the tag filters, featured items first, card pictures and
// which action a card offers.
import type { HubCollection, HubItem } from './index';

export interface TagOption {
  label: string;
  value: string;
  icon: string;
}

const tag = (icon: string) => (label: string): TagOption => ({ label, value: label, icon });

export const MODEL_TAGS: TagOption[] = [
  ...['ChatGPT', 'Claude', 'Open Source'].map(tag('mdi-flag-outline')),
  tag('mdi-cogs')('Complex'),
  ...['Medium Complexity', 'Small Complexity'].map(tag('mdi-cog')),
  tag('mdi-earth')('Multilingual'),
  ...['Speed: Instant', 'Speed: Fast', 'Speed: Moderate', 'Speed: Slow'].map(tag('mdi-speedometer')),
  ...['Context: ~8k', 'Context: ~16k', 'Context: ~32k', 'Context: 100k +'].map(tag('mdi-book-open-blank-variant')),
];

export const PROMPT_PACK_TAGS: TagOption[] = [
  'Story Writing',
  'Writing',
  'Grammar',
  'Translation',
  'Brainstorming & Suggestions',
  'Notes & Summaries',
  'Text Transformation',
  'Random Generation',
].map(tag('mdi-book-open-blank-variant'));

export const MODEL_TYPES = [
  { label: 'Cloud Models', description: 'Run models on the cloud', value: 'Cloud' },
  { label: 'Local Models', description: 'Run models on your computer', value: 'Ollama' },
] as const;

export type ModelType = (typeof MODEL_TYPES)[number]['value'];

/** The items that carry every selected tag; no tag selected keeps them all. */
export function withAllTags(items: HubItem[], selected: string[]): HubItem[] {
  return items.filter((item) => selected.every((t) => item.tags.includes(t)));
}

/** Featured items first (their own section), then the others, each in the server's order. */
export function splitFeatured(items: HubItem[]): { featured: HubItem[]; others: HubItem[] } {
  return { featured: items.filter((i) => i.featured), others: items.filter((i) => !i.featured) };
}

export const CARD_IMAGE_SIZE = '?width=360&height=180&fit=cover';

/** The card's picture: the server's asset in card size, else the item's own picture address. */
export function cardImageUrl(item: Pick<HubItem, 'img' | 'image'>, assetBaseUrl: string): string | null {
  if (item.img) return assetBaseUrl + encodeURIComponent(item.img) + CARD_IMAGE_SIZE;
  return item.image || null;
}

export type CardAction = 'importing' | 'imported' | 'no-models' | 'import';

export interface CardState {
  category: HubCollection;
  importing: boolean;
  /** a model with the item's `itemId` is installed */
  modelInstalled: boolean;
  anyModelInstalled: boolean;
  tracked: boolean;
}

/** The card's button, by the first rule that applies. */
export function cardAction(state: CardState): CardAction {
  if (state.importing) return 'importing';
  if (state.category === 'Models' && state.modelInstalled) return 'imported';
  if (state.category === 'Prompt_Packages' && !state.anyModelInstalled) return 'no-models';
  if (state.tracked) return 'imported';
  return 'import';
}

/** The lines of a card's prompt list. */
export function promptLines(prompts: string | null): string[] {
  return (prompts ?? '').split('\n').map((line) => line.trim()).filter((line) => line !== '');
}

export type OllamaStatus = 'Pending' | 'Running' | 'Not installed or not running';
export type LmStudioStatus = 'Unknown' | 'Running' | 'Error or not running';

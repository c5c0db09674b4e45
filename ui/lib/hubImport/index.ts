// Pure steps of installing a marketplace item: the item and pack records as they arrive from the
// content server (checked where they enter), the model choice, and the progress captions.
import type { ModelDefinition } from '../types';
import { loopbackAddress, withoutApiKeys } from '../modelRecords';

export type HubCollection = 'Packs' | 'Prompt_Packages' | 'Models';

export interface HubPackMeta {
  name?: string;
  metaType?: string;
  recommendedModels?: string[];
  [key: string]: unknown;
}

export interface PackageEntry {
  id: string;
  packId: number | string;
  modelIdToUse?: string | null;
}

export interface SettingsOverrides {
  predefinedPrompts?: { promptType: string; promptId: string }[];
  analysisPrompts?: string[];
  modelForChat?: string | null;
  promptForChat?: string | null;
  brainstormingPrompt?: string | null;
  suggestPrompt?: string | null;
}

/** The `data` of a hub item: a partial settings blob with a `meta` block. */
export interface HubPack {
  id?: string;
  meta?: HubPackMeta;
  models?: ModelDefinition[];
  prompts?: unknown[];
  promptIds?: { promptId: string }[];
  modelPackages?: PackageEntry[];
  promptPackages?: PackageEntry[];
  promptAgents?: { id: string }[];
  projectAgents?: { id: string }[];
  settingsOverrides?: SettingsOverrides;
  downloading?: boolean;
  [key: string]: unknown;
}

export interface HubItem {
  id: number | string;
  name: string;
  description: string | null;
  tips: string | null;
  img: string | null;
  image: string | null;
  featured: boolean;
  tags: string[];
  recommended_models: string | null;
  recommended_models_tags: string[];
  prompts: string | null;
  itemId: string | null;
  status: string | null;
  sort: number | null;
  category: string | null;
  data: HubPack | null;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const text = (value: unknown): string | null => (typeof value === 'string' ? value : null);
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);
const validId = (value: unknown): value is number | string =>
  (typeof value === 'number' && Number.isFinite(value)) || (typeof value === 'string' && value !== '');

/** Keeps the entries of a package list that name both an entry id and a pack id. */
function packageEntries(value: unknown): PackageEntry[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value
    .filter(isRecord)
    .filter((entry) => validId(entry.packId))
    .map((entry) => ({
      id: String(entry.id ?? ''),
      packId: entry.packId as number | string,
      modelIdToUse: text(entry.modelIdToUse),
    }));
}

/** The pack as the import reads it; a `data` that is not an object gives null. */
export function toHubPack(raw: unknown): HubPack | null {
  if (!isRecord(raw)) return null;
  const pack: HubPack = { ...raw };
  pack.meta = isRecord(raw.meta) ? { ...raw.meta, recommendedModels: texts(raw.meta.recommendedModels) } : {};
  if ('promptIds' in raw) {
    pack.promptIds = Array.isArray(raw.promptIds)
      ? raw.promptIds.filter(isRecord).filter((e) => typeof e.promptId === 'string').map((e) => ({ promptId: e.promptId as string }))
      : [];
  }
  for (const key of ['modelPackages', 'promptPackages'] as const) {
    if (key in raw) pack[key] = packageEntries(raw[key]) ?? [];
  }
  for (const key of ['promptAgents', 'projectAgents'] as const) {
    if (key in raw) pack[key] = Array.isArray(raw[key]) ? (raw[key] as unknown[]).filter(isRecord).filter((a) => validId(a.id)) as { id: string }[] : [];
  }
  if ('settingsOverrides' in raw) pack.settingsOverrides = isRecord(raw.settingsOverrides) ? (raw.settingsOverrides as SettingsOverrides) : {};
  return pack;
}

/** The item as the page uses it, or null when it lacks an id. */
export function toHubItem(raw: unknown): HubItem | null {
  if (!isRecord(raw) || !validId(raw.id)) return null;
  return {
    id: raw.id,
    name: text(raw.name) ?? '',
    description: text(raw.description),
    tips: text(raw.tips),
    img: text(raw.img),
    image: text(raw.image),
    featured: raw.featured === true,
    tags: texts(raw.tags),
    recommended_models: text(raw.recommended_models),
    recommended_models_tags: texts(raw.recommended_models_tags),
    prompts: text(raw.prompts),
    itemId: text(raw.itemId),
    status: text(raw.status),
    sort: typeof raw.sort === 'number' ? raw.sort : null,
    category: text(raw.category),
    data: toHubPack(raw.data),
  };
}

export interface ModelOption {
  label: string;
  value: string;
}

/** Every installed model, marked when the pack recommends it. */
export function modelOptions(models: ModelDefinition[], recommended: string[] = []): ModelOption[] {
  return models.map((m) => ({ label: m.name + (recommended.includes(m.id) ? ' (recommended)' : ''), value: m.id }));
}

/** The models of a pack that must be pulled to the local Ollama server first. */
export function localModelsToPull(pack: HubPack): ModelDefinition[] {
  const models = (packSettings(pack).models ?? []) as ModelDefinition[];
  return models.filter((m) => m.type === 'client-ollama');
}

export interface PullPart {
  status: string;
  total?: number;
  completed?: number;
}

export function pullCaption(part: PullPart): string {
  if (typeof part.total === 'number' && typeof part.completed === 'number' && part.total > 0) {
    return `${Math.round((part.completed / part.total) * 100)}%  (${part.status})`;
  }
  return part.status;
}

/** Share of the pack of packs done: the tracker holds the item itself plus each installed package. */
export function progressCaption(trackedCount: number, total: number): string {
  return `${Math.round((trackedCount / (total + 1)) * 100)}%`;
}

/**
 * The prompt records of a shared prompt's `data`. Sharing writes the exported prompt as JSON
 * text (one record, or a list when it had several); items already holding records are taken as they are.
 */
export function sharedPromptRecords(data: unknown): Record<string, unknown>[] {
  let value = data;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      return [];
    }
  }
  const list = Array.isArray(value) ? value : [value];
  return list.filter(isRecord);
}

/** The parts of a pack that go into the settings; everything else (approvals, choices, paths, tabs) stays out. */
const PACK_SETTINGS_KEYS = [
  'models',
  'prompts',
  'promptAgents',
  'projectAgents',
  'labels',
  'statuses',
  'contextTypes',
  'promptCategories',
  'promptFolders',
] as const;

/** True for an http(s) address on this computer, where the local model servers run. */
export function isLoopbackUrl(url: string): boolean {
  return loopbackAddress(url, LOCAL_SERVER_PROTOCOLS) !== null;
}

const LOCAL_SERVER_PROTOCOLS = ['http:', 'https:'];

/**
 * A pack's model without a key in any field and, unless it names a local server, without an
 * address of its own: a pack from the server must not send the writer's prompts (or a key)
 * elsewhere. A cloud model's requests go to the backend, whose address no pack sets.
 */
function packModel(model: Record<string, unknown>): Record<string, unknown> {
  const { auth: _key, downloading: _progress, ...rest } = withoutApiKeys(model);
  if (isRecord(rest.args)) {
    const { url, ...args } = rest.args;
    const local = typeof url === 'string' && rest.type !== 'cloud' ? loopbackAddress(url, LOCAL_SERVER_PROTOCOLS) : null;
    rest.args = local ? { ...args, url: local } : args;
  }
  return rest;
}

/** The settings blob a pack may merge: its models, prompts, agents and lists only. */
export function packSettings(pack: HubPack): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of PACK_SETTINGS_KEYS) {
    const value = pack[key];
    if (!Array.isArray(value)) continue;
    out[key] = key === 'models' ? value.filter(isRecord).map(packModel) : value;
  }
  return out;
}

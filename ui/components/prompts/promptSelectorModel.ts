// What the prompt selector lists: categories, the prompts of one category grouped into folders,
// the models the ad-hoc prompt may use, and the ad-hoc prompt itself.
import type { ColoredLabel, ModelDefinition, PromptDefinition, ReasoningEffort } from '../../lib/types';
import { isKeylessModelType } from '../../stores/localData';

export const PINNED = '-pinned-';
export const CUSTOM = '-custom-';
export const DEFAULT_CATEGORY_ICON = 'mdi-circle-outline';
export const DEFAULT_FOLDER_ICON = 'mdi-folder-outline';

export type SelectorPromptType = 'selection' | 'insert' | 'selectionAnalysis';

/** What the selector emits: a prompt and at most one of the three run choices. */
export interface PromptClick {
  prompt: PromptDefinition;
  forceModelId?: string;
  reasoningEffort?: ReasoningEffort;
  forceTemperature?: number;
}

export interface CategoryButton {
  label: string;
  icon?: string;
  color?: string;
  description?: string;
  fromStore: boolean;
}

export interface FolderEntry {
  label: string;
  icon: string;
  color: string;
  prompts: PromptDefinition[];
}

export type SelectorEntry = PromptDefinition | FolderEntry;

export const isFolderEntry = (entry: SelectorEntry): entry is FolderEntry =>
  Array.isArray((entry as FolderEntry).prompts);

const categoryOf = (prompt: PromptDefinition) => prompt.category ?? '';

/** Store categories first in the store's order, then those only prompts name, in first-seen order. */
export function categoriesShown(prompts: PromptDefinition[], storeCategories: ColoredLabel[]): CategoryButton[] {
  const used: string[] = [];
  for (const prompt of prompts) if (!used.includes(categoryOf(prompt))) used.push(categoryOf(prompt));
  const known = storeCategories
    .filter((category) => used.includes(category.label))
    .map((category) => ({ ...(category as CategoryButton), fromStore: true }));
  const others = used
    .filter((label) => !storeCategories.some((category) => category.label === label))
    .map((label) => ({ label, icon: DEFAULT_CATEGORY_ICON, fromStore: false }));
  return [...known, ...others];
}

/** The prompts of a category; the default (empty) category also keeps prompts hidden from the selector. */
export function promptsOfCategory(prompts: PromptDefinition[], category: string): PromptDefinition[] {
  return prompts.filter((prompt) => {
    if (category === '' && !prompt.category) return true;
    return categoryOf(prompt) === category && !prompt.settings?.hiddenInPromptSelector;
  });
}

/** Prompts of one folder gather into one entry, placed where the folder's first prompt stands. */
export function groupByFolder(prompts: PromptDefinition[], storeFolders: ColoredLabel[]): SelectorEntry[] {
  const entries: SelectorEntry[] = [];
  const folders = new Map<string, FolderEntry>();
  for (const prompt of prompts) {
    if (!prompt.folder) {
      entries.push(prompt);
      continue;
    }
    let folder = folders.get(prompt.folder);
    if (!folder) {
      const known = storeFolders.find((f) => f.label === prompt.folder) as (ColoredLabel & { icon?: string }) | undefined;
      folder = { label: prompt.folder, icon: known?.icon || DEFAULT_FOLDER_ICON, color: known?.color || 'black', prompts: [] };
      folders.set(prompt.folder, folder);
      entries.push(folder);
    }
    folder.prompts.push(prompt);
  }
  return entries;
}

/** Models the ad-hoc prompt may use: those that need no key of the writer. */
export const adhocModels = (models: ModelDefinition[]) => models.filter((model) => isKeylessModelType(model.type));

export const isUsableModel = (model: ModelDefinition | null | undefined): model is ModelDefinition =>
  !!model && model.enabled === true && model.downloaded === true;

/**
 * The ad-hoc model: the remembered choice while it is still offered, else the first usable offered
 * model, else the first offered one.
 */
export function chosenAdhocModel(offered: ModelDefinition[], remembered: string): ModelDefinition | null {
  return offered.find((m) => m.id === remembered) ?? offered.find(isUsableModel) ?? offered[0] ?? null;
}

/** The ad-hoc prompt's system text: the default instructions, the writer's instruction, then the context. */
export function adhocSystemPrompt(defaultInstructions: string, instruction: string): string {
  return `${defaultInstructions}\n\n${instruction}\n\n$context\n`;
}

export const cut = (text: string | null | undefined, length: number) => {
  const value = text ?? '';
  return value.length > length ? value.slice(0, length) : value;
};

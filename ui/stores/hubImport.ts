// Installing marketplace items into the "prompts" store: one pack by its kind, and an item read
// from the content server together with the packages, agents and choices a pack of packs lists.
// Everything outside the store (server, dialogs, notifications, Ollama) comes in through ports.
import type { QNotifyCreateOptions } from 'quasar';
import {
  localModelsToPull,
  modelOptions,
  packSettings,
  progressCaption,
  pullCaption,
  type HubCollection,
  type HubItem,
  type HubPack,
  type ModelOption,
  type PullPart,
} from '../lib/hubImport';
import type { ModelDefinition, ProjectAgent, PromptAgent, PromptDefinition } from '../lib/types';
import { withoutForbiddenKeys } from '../lib/settings/userSettings';
import { isRefusedRead } from '../services/hubItems';
import { portSlot } from '../lib/portSlot';

/** A shown notification; updating it with no options dismisses it. */
export type NotificationHandle = (options?: QNotifyCreateOptions) => void;

export interface PullHandle {
  parts: AsyncIterable<PullPart>;
  abort: () => void;
}

/** The parts of the "prompts" store that an import reads and changes. */
export interface ImportTarget {
  models: ModelDefinition[];
  prompts: PromptDefinition[];
  promptAgents: PromptAgent[];
  projectAgents: ProjectAgent[];
  analysisPromptsSettings: { prompts: { promptId: string }[] };
  currentModelForChatId: string | null;
  currentPromptForChatId: string | null;
  brainstormingPrompt: { label: string; value: string } | null;
  suggestingPrompt: { label: string; value: string } | null;
  applyJsonSettings(json: string, clearModels?: boolean, clearLists?: boolean, clearTabs?: boolean, replaceSame?: boolean, modelId?: string): void;
  addPromptAgent(agent: PromptAgent): unknown;
  addProjectAgent(agent: ProjectAgent): unknown;
  addPredefinedPrompt(role: string, promptId: string): void;
  addAnalysisPrompt(choice: { label: string; value: string }): unknown;
}

export interface HubImportPorts {
  store: () => ImportTarget;
  readItem: (collection: HubCollection, id: number | string) => Promise<HubItem | null>;
  readPrompts: (promptIds: string[]) => Promise<unknown[]>;
  notify: (options: QNotifyCreateOptions) => NotificationHandle;
  /** OK: true; Cancel or dismissal: false. */
  confirm: (title: string, message: string) => Promise<boolean>;
  /** OK: the chosen model id, or null without a choice; Cancel or dismissal: undefined. */
  chooseModel: (options: ModelOption[]) => Promise<string | null | undefined>;
  /** Rejects when the pull cannot start. */
  pull: (modelName: string, host: string | undefined) => Promise<PullHandle>;
}

export interface ImportOptions {
  skipDialog?: boolean;
  importedTracker?: (number | string)[];
}

/** true: installed; false: declined; null: stopped without an answer (a failed pull, an unknown kind). */
type Outcome = boolean | null;

export function createHubImport(ports: HubImportPorts) {
  const importedNote = (pack: HubPack, timeout: number): QNotifyCreateOptions => ({
    message: 'Imported ' + (pack.meta?.name ?? ''),
    icon: 'mdi-check',
    color: 'positive',
    position: 'top',
    timeout,
    group: 'import-model',
  });

  function mergePromptPack(pack: HubPack, modelId: string, silent: boolean): void {
    // the token is replaced inside the parsed texts, so a model id cannot change the JSON
    ports.store().applyJsonSettings(JSON.stringify(packSettings(pack)), false, false, false, true, modelId);
    if (!silent) ports.notify({ ...importedNote(pack, 4000), attrs: { style: 'width: 300px' } });
  }

  async function installPromptPack(pack: HubPack, skipDialog: boolean, modelIdToUse: string | null, silent: boolean): Promise<Outcome> {
    if (skipDialog && modelIdToUse) {
      mergePromptPack(pack, modelIdToUse, silent);
      return true;
    }
    const choice = await ports.chooseModel(modelOptions(ports.store().models, pack.meta?.recommendedModels ?? []));
    if (choice === undefined) return false;
    if (choice === null) {
      ports.notify({ message: 'No model selected', icon: 'mdi-exclamation', color: 'negative', position: 'top', timeout: 4000 });
      return null;
    }
    mergePromptPack(pack, choice, silent);
    return true;
  }

  /** Pulls one local model; false when it did not end with "success". */
  async function pullModel(pack: HubPack, model: ModelDefinition): Promise<boolean> {
    const name = model.modelName ?? model.id;
    pack.downloading = true;
    let handle: PullHandle;
    try {
      handle = await ports.pull(name, (model.args as { url?: string } | undefined)?.url);
    } catch (error) {
      console.error('[HubImport] Pull could not start:', error);
      ports.notify({
        message: 'Could not import model ' + name,
        caption: 'Check if the model exists and is available to you',
        icon: 'mdi-chip',
        color: 'negative',
        position: 'top',
        timeout: 3000,
      });
      pack.downloading = false;
      return false;
    }
    const note = ports.notify({
      message: 'Downloading model ' + model.name,
      icon: 'mdi-chip',
      group: false,
      spinner: true,
      color: 'positive',
      position: 'top',
      caption: '0%',
      timeout: 0,
      actions: [{ label: 'Cancel', color: 'white', handler: () => handle.abort() }],
    });
    let succeeded = false;
    try {
      for await (const part of handle.parts) {
        note({ caption: pullCaption(part) });
        // parts are read as the server streams them: no wait of our own between them
        if (part.status === 'success') {
          succeeded = true;
          break;
        }
      }
    } catch (error) {
      console.error('[HubImport] Pull failed:', error);
    }
    pack.downloading = false;
    note(
      succeeded
        ? { message: 'Model downloaded', color: 'positive', spinner: false, timeout: 5000, actions: [] }
        : { message: 'Model download failed', color: 'negative', spinner: false, timeout: 5000, actions: [] },
    );
    return succeeded;
  }

  async function installModelPack(pack: HubPack, skipDialog: boolean, silent: boolean): Promise<Outcome> {
    if (!skipDialog && !(await ports.confirm('Confirm', 'Do you want to import ' + (pack.meta?.name ?? '') + '?'))) return false;
    for (const model of localModelsToPull(pack)) {
      if (!(await pullModel(pack, model))) return null;
    }
    ports.store().applyJsonSettings(JSON.stringify(packSettings(pack)), false, false, false, true);
    if (!silent) ports.notify(importedNote(pack, 5000));
    return true;
  }

  async function install(pack: HubPack, skipDialog: boolean, modelIdToUse: string | null, silent: boolean): Promise<Outcome> {
    switch (pack.meta?.metaType) {
      case 'prompts':
        return installPromptPack(pack, skipDialog, modelIdToUse, silent);
      case 'model':
        return installModelPack(pack, skipDialog, silent);
      case 'pack':
        return skipDialog ? true : ports.confirm('Confirm', 'Do you want to import ' + (pack.meta?.name ?? '') + '?');
      default:
        return null;
    }
  }

  /** Installs one pack by its kind; onDone hears whether it was installed (not called when it stopped). */
  function importHubItem(
    pack: HubPack,
    onDone: (installed: boolean) => void,
    skipDialog = false,
    modelIdToUse: string | null = null,
    silent = false,
  ): Promise<void> {
    return install(pack, skipDialog, modelIdToUse, silent).then((outcome) => {
      if (outcome !== null) onDone(outcome);
    });
  }

  async function withSharedPrompts(pack: HubPack): Promise<HubPack> {
    if (pack.promptIds && pack.promptIds.length > 0) {
      pack.prompts = await ports.readPrompts(pack.promptIds.map((entry) => entry.promptId));
    }
    return pack;
  }

  function applyAgentsAndOverrides(pack: HubPack): void {
    const store = ports.store();
    for (const agent of pack.promptAgents ?? []) {
      if (!store.promptAgents.some((a) => a.id === agent.id)) store.addPromptAgent(withoutForbiddenKeys(agent) as PromptAgent);
    }
    for (const agent of pack.projectAgents ?? []) {
      if (!store.projectAgents.some((a) => a.id === agent.id)) store.addProjectAgent(withoutForbiddenKeys(agent) as ProjectAgent);
    }
    const overrides = pack.settingsOverrides;
    if (!overrides) return;
    const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
    for (const entry of list(overrides.predefinedPrompts) as { promptType?: unknown; promptId?: unknown }[]) {
      if (typeof entry?.promptType === 'string' && typeof entry.promptId === 'string') store.addPredefinedPrompt(entry.promptType, entry.promptId);
    }
    const promptOf = (id: unknown) => (typeof id === 'string' && id ? store.prompts.find((p) => p.id === id) : undefined);
    for (const id of list(overrides.analysisPrompts)) {
      const prompt = promptOf(id);
      // a second import of the same pack must not list the prompt twice
      if (prompt && !store.analysisPromptsSettings.prompts.some((e) => e.promptId === id)) {
        store.addAnalysisPrompt({ label: prompt.title, value: prompt.id });
      }
    }
    if (typeof overrides.modelForChat === 'string' && overrides.modelForChat) store.currentModelForChatId = overrides.modelForChat;
    if (typeof overrides.promptForChat === 'string' && overrides.promptForChat) store.currentPromptForChatId = overrides.promptForChat;
    // an override naming a missing prompt cannot become a choice and is left out
    const brainstorm = promptOf(overrides.brainstormingPrompt);
    if (brainstorm) store.brainstormingPrompt = { label: brainstorm.title, value: brainstorm.id };
    const suggest = promptOf(overrides.suggestPrompt);
    if (suggest) store.suggestingPrompt = { label: suggest.title, value: suggest.id };
  }

  async function installPackages(pack: HubPack, tracker: (number | string)[] | undefined, silentOption: boolean): Promise<void> {
    // without the caller's tracker nothing is counted, so the caption stays at the start
    const installed = tracker ?? [];
    const modelPackages = pack.modelPackages ?? [];
    const promptPackages = pack.promptPackages ?? [];
    const total = modelPackages.length + promptPackages.length;
    const silent = silentOption || total > 1;
    const progress =
      total > 1
        ? ports.notify({
            message: 'Importing from Tolvane Hub...',
            caption: '0%',
            group: false,
            timeout: 0,
            spinner: true,
            color: 'positive',
            position: 'top',
          })
        : null;
    const readPackage = async (entry: { id: string; packId: number | string }, collection: HubCollection) => {
      try {
        return await ports.readItem(collection, entry.packId);
      } catch (error) {
        if (!isRefusedRead(error)) throw error;
        // a package the server no longer shows (a draft, withdrawn) is left out; the others still install
        console.error(`[HubImport] Package ${entry.id} is not available:`, error);
        ports.notify({ message: 'Not available on Tolvane Hub: ' + entry.id, icon: 'mdi-alert', color: 'negative', position: 'top', timeout: 5000 });
        return null;
      }
    };
    const step = async (entry: { id: string; packId: number | string }, collection: HubCollection, modelId: string | null) => {
      const item = await readPackage(entry, collection);
      if (item?.data) {
        const child = collection === 'Prompt_Packages' ? await withSharedPrompts(item.data) : item.data;
        if ((await install(child, true, modelId, silent)) === true) installed.push(entry.id);
      }
      if (tracker) progress?.({ caption: progressCaption(tracker.length, total) });
    };
    try {
      for (const entry of modelPackages) await step(entry, 'Models', null);
      for (const entry of promptPackages) await step(entry, 'Prompt_Packages', entry.modelIdToUse ?? null);
    } catch (error) {
      progress?.();
      throw error;
    }
    progress?.({ message: 'Import finished!', caption: '', icon: 'done', spinner: false, timeout: 2500 });
  }

  /** Reads an item and installs it with what it lists. A failing read rejects; what was installed stays. */
  async function importFromMarketplace(id: number | string, collection: HubCollection, options: ImportOptions = {}): Promise<void> {
    const item = await ports.readItem(collection, id);
    if (!item?.data) return;
    const pack = await withSharedPrompts(item.data);
    const outcome = await install(pack, options.skipDialog ?? false, null, false);
    if (outcome !== true) return;
    const tracker = options.importedTracker;
    tracker?.push(item.id);
    await installPackages(pack, tracker, false);
    applyAgentsAndOverrides(pack);
  }

  /** The silent road of project creation: each pack in turn, a failing one reported and skipped. */
  async function importPacksForNewProject(packIds: (number | string)[], collection: HubCollection = 'Packs', silent = true): Promise<void> {
    for (const id of packIds) {
      try {
        await importFromMarketplace(id, collection, { skipDialog: silent, importedTracker: [] });
      } catch (error) {
        console.error(`[HubImport] Importing pack ${id} failed:`, error);
      }
    }
  }

  return { importHubItem, importFromMarketplace, importPacksForNewProject };
}

/** Filled by the composition root (ui/boot/composition.ts) at start. */
export const hubImportPorts = portSlot<HubImportPorts>('HubImport');

export function importPacksForNewProject(packIds: (number | string)[], collection: HubCollection = 'Packs', silent = true): Promise<void> {
  return createHubImport(hubImportPorts.get()).importPacksForNewProject(packIds, collection, silent);
}

/** Installs one pack (a model typed by the writer, or a pack of the server); resolves when it ends. */
export function importHubItem(
  pack: HubPack,
  onDone: (installed: boolean) => void = () => {},
  skipDialog = false,
  modelIdToUse: string | null = null,
  silent = false,
): Promise<void> {
  return createHubImport(hubImportPorts.get()).importHubItem(pack, onDone, skipDialog, modelIdToUse, silent);
}

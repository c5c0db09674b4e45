// Removing models and their local copies (Ollama), with the confirmation dialogs.
import type { EngineModel, EnginePrompt } from '../../lib/prompt/records';
import type { Notice } from '../../services/engines/notices';
import type { PromptsState } from './state';

export interface ModelRemovalPorts {
  /** A persistent OK/cancel dialog; resolves true on OK. */
  confirm(title: string, message: string): Promise<boolean>;
  notify(notice: Notice): void;
  deleteOllamaModel(modelName: string, host?: string | null): Promise<{ status?: string }>;
  /** Drops the model's own key from the protected key store. */
  removeModelKey(modelId: string): Promise<void>;
}

export interface ModelRemovalRecords {
  removePrompt(prompt: EnginePrompt): void;
}

export function createModelRemovalActions(state: PromptsState, records: ModelRemovalRecords, portsOf: () => ModelRemovalPorts) {
  const models = () => state.models;

  async function removeOllamaModel(model: EngineModel): Promise<void> {
    model.downloading = true;
    try {
      const answer = await portsOf().deleteOllamaModel(model.modelName ?? '', model.args?.url);
      if (answer?.status === 'success') model.downloaded = false;
    } finally {
      model.downloading = false;
    }
  }

  function undownloadModel(model: EngineModel): void {
    if (model.type === 'client-ollama') {
      const ports = portsOf();
      void ports
        .confirm('Delete from Ollama', 'Do you want to also remove the model from Ollama to free up computer space?')
        .then((ok) => (ok ? removeOllamaModel(model) : undefined))
        .catch(() =>
          ports.notify({ message: 'Could not delete the model', type: 'negative', position: 'top', closeBtn: true }),
        );
      return;
    }
    model.downloaded = false;
  }

  function removeModel(model: EngineModel): void {
    if (model.canBeDeleted !== true) return;
    try {
      undownloadModel(model);
    } catch {
      portsOf().notify({ message: 'Could not delete the model', type: 'negative', position: 'top', closeBtn: true });
    }
    const at = models().indexOf(model);
    if (at >= 0) state.models.splice(at, 1);
    // a removed model leaves no key behind on this computer
    const ports = portsOf();
    ports.removeModelKey(model.id).catch((error: unknown) => {
      console.error('[PromptsStore] Could not remove the model key:', (error as Error)?.message);
      ports.notify({ message: `The API key of ${model.name ?? model.id} could not be removed from this computer.`, type: 'negative', position: 'top', closeBtn: true });
    });
    for (const prompt of [...state.prompts]) {
      if (prompt.modelId === model.id) records.removePrompt(prompt);
    }
  }

  async function askRemoveModel(model: EngineModel): Promise<void> {
    if (await portsOf().confirm('Confirm', 'Would you like to remove the model and all its prompts?')) removeModel(model);
  }

  // The hub import calls these before it merges a pack; there is nothing to do beforehand.
  function addHubModelPack(_id: string): void {}
  function addHubPromptPack(_id: string): void {}

  return { askRemoveModel, removeModel, undownloadModel, removeOllamaModel, addHubModelPack, addHubPromptPack };
}

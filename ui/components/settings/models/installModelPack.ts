// A model pack built from what the writer named goes the marketplace's way: the import asks for
// confirmation, pulls local Ollama models with progress and merges the pack.
import type { HubPack } from '../../../lib/hubImport';
import type { ModelPackTemplate } from '../../../lib/modelPacks/templates';
import { notify } from '../../../services/notifier';
import { openExternalUrl } from '../../../services/shell';
import { createHubImport, defaultHubImportPorts } from '../../../stores/hubImport';

export function installModelPack(pack: ModelPackTemplate): Promise<void> {
  return createHubImport(defaultHubImportPorts())
    .importHubItem(pack as unknown as HubPack, () => {})
    .catch((error: unknown) => {
      console.error('[HubImport] Could not import the model:', error);
      notify({ message: 'Could not import the model', caption: String((error as Error)?.message ?? error), color: 'negative', position: 'top' });
    });
}

export function openOutsidePage(url: string): void {
  if (url) openExternalUrl(url).catch((error: unknown) => console.error('[Links] could not open the link:', error));
}

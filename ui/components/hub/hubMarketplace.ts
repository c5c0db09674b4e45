// The marketplace's item view installs items and shares a prompt.
import { createHubImport, hubImportPorts } from '../../stores/hubImport';
import { usePromptSharing } from '../../stores/promptSharing';

/** The marketplace operations: installing items and sharing a prompt. */
export function useHubMarketplace() {
  const { importFromMarketplace } = createHubImport(hubImportPorts.get());
  const { sharePromptToMarketplace, isSyncConfigured, configureSyncCredentials } = usePromptSharing();
  return { importFromMarketplace, sharePromptToMarketplace, isSyncConfigured, configureSyncCredentials };
}


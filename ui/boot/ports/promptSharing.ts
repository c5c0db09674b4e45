// Binds the prompt sharing to the application: the deployment's settings, the identity, the
// content server's sync account, the store "prompts" for the export and the installed dialogs.
import { notify, openDialog } from '../../services/notifier';
import { identityAuth } from '../../services/identity';
import { settings } from '../../services/settings';
import { createSharedPrompt, createSyncClient, findSharedPrompt, updateSharedPrompt } from '../../services/contentServer';
import { usePromptsStore } from '../../stores/prompts';
import type { SharingPorts } from '../../stores/promptSharing';

function askWithDialog(message: string, value: string, type: 'text' | 'password'): Promise<string | null> {
  return new Promise((resolve) => {
    openDialog({
      title: 'Configure Marketplace Sync',
      message,
      prompt: { model: value, type, isValid: (text: string) => text !== '' },
      cancel: true,
      persistent: true,
    })
      .onOk((text: string) => resolve(text))
      .onCancel(() => resolve(null))
      .onDismiss(() => resolve(null));
  });
}

export function createSharingPorts(): SharingPorts {
  return {
    // read when asked, as the deployment's settings are
    get offered() {
      return settings.hubSyncEnabled;
    },
    uid: () => identityAuth()?.currentUser?.uid ?? null,
    exportPrompts: (prompts) => usePromptsStore().exportPromptPack(prompts),
    async signIn(email, password) {
      const client = createSyncClient(settings.contentServerBaseUrl);
      await client.login(email, password);
      return {
        find: (promptId) => findSharedPrompt(client, promptId),
        create: (item) => createSharedPrompt(client, item),
        update: (id, item) => updateSharedPrompt(client, id, item),
      };
    },
    notify: (options) => void notify(options, '[PromptSharing]'),
    askText: askWithDialog,
  };
}


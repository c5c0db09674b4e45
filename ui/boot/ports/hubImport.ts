// Binds the marketplace import to the application: the store "prompts" it installs into, the
// content server, the installed notifications and dialogs, and the Ollama client.
import type { DialogChainObject, QDialogOptions, QNotifyCreateOptions } from 'quasar';
import { notify, openDialog } from '../../services/notifier';
import { readHubItem, readSharedPrompts } from '../../services/hubItems';
import { pullOllamaModel } from '../../services/localModels';
import type { PullPart } from '../../lib/hubImport';
import { usePromptsStore } from '../../stores/prompts';
import type { HubImportPorts, ImportTarget, NotificationHandle } from '../../stores/hubImport';

/** Shows the notification through the installed plug-in; the handle updates or dismisses it. */
function notifyWithQuasar(options: QNotifyCreateOptions): NotificationHandle {
  const handle = notify(options, '[HubImport]');
  return (update) => (update ? handle(update) : handle());
}

function dialogAnswer<T>(open: (dialog: (options: QDialogOptions) => DialogChainObject) => DialogChainObject, cancelled: T): Promise<unknown> {
  return new Promise((resolve) => {
    open(openDialog)
      .onOk((value: unknown) => resolve(value))
      .onCancel(() => resolve(cancelled))
      .onDismiss(() => resolve(cancelled));
  });
}

export function createHubImportPorts(): HubImportPorts {
  return {
    store: (): ImportTarget => usePromptsStore(),
    readItem: (collection, id) => readHubItem(collection, id),
    readPrompts: (ids) => readSharedPrompts(ids),
    notify: notifyWithQuasar,
    // a dismissal after OK resolves nothing: the first answer wins
    confirm: (title, message) =>
      dialogAnswer((dialog) => dialog({ title, message, cancel: true, persistent: true }), false).then((v) => v !== false),
    chooseModel: (items) =>
      dialogAnswer(
        (dialog) =>
          dialog({
            title: 'Import prompts',
            message: 'Select default AI model for these prompts',
            options: { type: 'radio', model: '', items },
            cancel: true,
            persistent: true,
          }),
        undefined,
      ).then((v) => (v === undefined ? undefined : typeof v === 'string' && v !== '' ? v : null)),
    async pull(modelName, host) {
      const { response, client } = await pullOllamaModel(modelName, host ?? null, true);
      return { parts: response as AsyncIterable<PullPart>, abort: () => client.abort() };
    },
  };
}


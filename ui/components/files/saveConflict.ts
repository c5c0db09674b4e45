// Asks the writer what to do with a page whose save another device's save refused.
import { Dialog } from 'quasar';
import type { ConflictChoice } from '../../lib/saveConflicts';
import SaveConflictDialog from './SaveConflictDialog.vue';

export function askSaveConflict(title: string): Promise<ConflictChoice> {
  return new Promise((resolve) => {
    Dialog.create({ component: SaveConflictDialog, componentProps: { title } })
      .onOk((choice: ConflictChoice) => resolve(choice))
      .onCancel(() => resolve('later'));
  });
}

// One lasting notification while the quick saves keep failing (a read-only folder, a full disk, a
// backend that refuses): shown at the first failure, gone with the first save that succeeds.
import { Notify } from 'quasar';

let dismiss: (() => void) | null = null;

export function reportSavesFailing(): void {
  if (dismiss) return;
  try {
    dismiss = createNotice();
  } catch (error) {
    // telling the writer must never stand in the way of the failure itself
    console.error('[Layout] The unsaved-work notification failed:', error);
  }
}

function createNotice(): () => void {
  return Notify.create({
    type: 'negative',
    message: 'Your work is not being saved.',
    caption: 'Saving keeps failing. Tolvane tries again every few seconds; this message goes away once a save succeeds.',
    position: 'top',
    timeout: 0,
    group: false,
  });
}

export function reportSaved(): void {
  dismiss?.();
  dismiss = null;
}

// The one notice that the writer's API keys could not be read at start; the work is saved anyway.
import { Notify } from 'quasar';

export const KEYS_UNAVAILABLE_MESSAGE =
  'Your API keys could not be read from the system key store. Your work is saved as usual; keys stay unavailable until the key store can be read.';

export function notifyKeysUnavailable(error: Error | null): void {
  if (!error) return;
  Notify.create({
    type: 'warning',
    message: KEYS_UNAVAILABLE_MESSAGE,
    caption: error.message,
    position: 'top',
    timeout: 0,
    actions: [{ label: 'Dismiss', color: 'white' }],
  });
}

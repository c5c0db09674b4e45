// An import that failed on the way (a refused read, a broken pack) is told to the writer.
import { notify } from '../../services/notifier';

export function reportImportFailure(name: string, error: unknown): void {
  console.error('[Hub] Import failed:', error);
  notify(
    {
      message: 'Could not import ' + name,
      caption: error instanceof Error ? error.message : String(error),
      color: 'negative',
      icon: 'mdi-alert-circle-outline',
      position: 'top',
      timeout: 5000,
    },
    '[Hub]',
  );
}

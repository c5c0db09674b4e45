// After the shell loaded the application again because the page's process ended: the writer is
// told once, and the project that was open opens again.
import { Notify } from 'quasar';
import { pageWasRestarted } from '../../services/shell';

export const PAGE_RESTARTED_MESSAGE = 'The page stopped unexpectedly and was reloaded.';

interface ReopeningFiles {
  projectName: string | null;
  reopenRememberedProject(): Promise<boolean>;
}

/** Tells the writer when this page is the one loaded again; true then. */
export function tellOfPageRestart(): boolean {
  if (!pageWasRestarted()) return false;
  console.warn(`[Layout] ${PAGE_RESTARTED_MESSAGE}`);
  Notify.create({
    type: 'warning',
    message: PAGE_RESTARTED_MESSAGE,
    timeout: 0,
    actions: [{ label: 'Close', color: 'white' }],
  });
  return true;
}

/** Once the writer's data is loaded: the project that was open before opens again. */
export async function reopenProjectAfterPageRestart(files: ReopeningFiles): Promise<void> {
  if (!pageWasRestarted() || files.projectName) return;
  try {
    if (await files.reopenRememberedProject()) {
      console.info(`[Layout] The project that was open is open again: ${files.projectName ?? ''}`);
    }
  } catch (error) {
    console.error('[Layout] The project that was open could not be opened again:', error);
  }
}

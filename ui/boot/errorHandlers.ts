// The last stop of an error nobody caught (a handler that threw, a promise nobody awaited):
// it is logged with its tag and the writer is told, instead of it vanishing in the console.
import type { App } from 'vue';
import { notify } from '../services/notifier';
import messages from '../i18n';

export const UNCAUGHT_TAG = '[App]';

const isAbort = (error: unknown) => (error as { name?: unknown } | null)?.name === 'AbortError';

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : '';
}

/** Logs the error and shows it; a cancelled request is no failure and is only logged. */
export function reportUncaught(error: unknown, where: string): void {
  console.error(UNCAUGHT_TAG, where, error);
  if (isAbort(error)) return;
  notify({ type: 'negative', position: 'top', message: messages['en-US'].failed, caption: messageOf(error) || undefined, closeBtn: true }, UNCAUGHT_TAG);
}

export function installErrorHandlers(app: App, target: Pick<Window, 'addEventListener'> = window): void {
  app.config.errorHandler = (error, _instance, info) => reportUncaught(error, info);
  target.addEventListener('unhandledrejection', (event) => {
    // logged here instead of by the browser
    event.preventDefault();
    reportUncaught(event.reason, 'unhandled promise rejection');
  });
}

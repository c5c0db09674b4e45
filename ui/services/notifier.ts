// Notifications and dialogs raised outside components (stores, services). They go through the
// Quasar plug-ins the app installed at boot; a copy of Quasar imported at run time would have no
// plug-ins behind it, and importing Quasar here would tie these modules to a window.
import type { DialogChainObject, QDialogOptions, QNotifyCreateOptions, QNotifyUpdateOptions } from 'quasar';

export type NotificationHandle = (update?: QNotifyUpdateOptions) => void;

export interface InstalledPack {
  Notify: { create(options: QNotifyCreateOptions | string): NotificationHandle };
  Dialog: { create(options: QDialogOptions): DialogChainObject };
}

let pack: InstalledPack | null = null;

/** Called once at boot with the plug-ins the app was given. */
export function installNotifier(installed: InstalledPack): void {
  pack = installed;
}

/** Shows a notification; the handle updates or dismisses it. Without a window it is only logged. */
export function notify(options: QNotifyCreateOptions, tag = '[Notify]'): NotificationHandle {
  try {
    if (!pack) throw new Error('no notification plug-in installed');
    return pack.Notify.create(options);
  } catch (error) {
    console.error(`${tag} Notification failed:`, options.message, error);
    return () => {};
  }
}

/** Opens a dialog of the installed plug-in. */
export function openDialog(options: QDialogOptions): DialogChainObject {
  if (!pack) throw new Error('no dialog plug-in installed');
  return pack.Dialog.create(options);
}

// The layout's start-up and its loops: loading for a signed-in user, the periodic save and refresh
// timers, the update offer, the guard on closing the window, and the history of selected pages.
import { nextTick } from 'vue';
import { Dialog, Notify } from 'quasar';
import { notifyKeysUnavailable } from './keysUnavailable';
import type { User } from 'firebase/auth';
import { onAuthStateChanged } from 'firebase/auth';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import { useLocalDataStore } from '../../stores/localData';
import { usePromptsStore } from '../../stores/prompts';
import { identityAuth, waitForCurrentUser } from '../../services/identity';
import { apiOnLogin } from '../../services/backend';
import {
  cancelUpdateDownload,
  checkForUpdate,
  destroyWindow,
  downloadAndInstallUpdate,
  getAppVersion,
  onWindowCloseRequested,
  restartApp,
  runsInDesktopApp,
  type AvailableUpdate,
} from '../../services/shell';
import { renderMarkdown, sanitizeHtml } from '../../lib/conversions';
import { reportSaved, reportSavesFailing } from './unsavedWorkNotice';
import { markFirstUsableScreen, markStartupStep } from '../../services/startupMarks';
import { markWriterSignedIn, writerSignedIn } from './writerSignedIn';
import { reopenProjectAfterPageRestart, tellOfPageRestart } from './pageRestart';

const escapeText = (text: string) =>
  text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

export const QUICK_SAVE_MS = 3000;
export const PING_MS = 60000;
export const ACCOUNT_REFRESH_MS = 60000;
export const USER_DIALOG_REFRESH_MS = 6000;

/** Saves the open project: its local file, or a synchronisation with the cloud. */
export async function quickSave(force = false): Promise<void> {
  const files = useFilesStore();
  const layout = useLayoutStore();
  if (!files.canSave() || !files.canQuickSave() || !files.projectId) return;
  try {
    if (files.projectSettings?.syncToCloud === false) {
      // a tick that wrote nothing says nothing of whether saving works
      if (force) {
        if (await files.saveProjectDataToLocalFile()) reportSaved();
      } else if (!layout.projectSelectionDialogOpen && (await files.quickSaveLocalProject())) reportSaved();
    } else {
      await files.syncProjectToCloud(force);
      if (files.savesFailing()) reportSavesFailing();
      else reportSaved();
    }
  } catch (error) {
    console.error('[Layout] Quick save failed:', error);
    reportSavesFailing();
    throw error;
  }
}

async function pingOpenProject(): Promise<void> {
  const files = useFilesStore();
  if (!files.projectId || files.projectSettings?.syncToCloud !== true) return;
  try {
    await files.pingProject();
  } catch (error) {
    console.error('[Layout] Ping failed:', error);
    throw error;
  }
}

let timersStarted = false;

/** Starts the four timers once, whenever a user is first signed in during this page's life. */
export function startTimers(): void {
  if (timersStarted) return;
  timersStarted = true;
  const layout = useLayoutStore();
  setInterval(() => void quickSave(false).catch(() => undefined), QUICK_SAVE_MS);
  setInterval(() => void pingOpenProject().catch(() => undefined), PING_MS);
  setInterval(() => {
    void layout
      .loadUserData()
      .then(() => layout.loadModelData())
      .catch((error) => console.error('[Layout] Account refresh failed:', error));
  }, ACCOUNT_REFRESH_MS);
  setInterval(() => {
    if (layout.userInfoDialogOpen) void layout.loadUserData().catch(() => undefined);
  }, USER_DIALOG_REFRESH_MS);
}

const usable = (user: User | null): user is User => !!user && (user.isAnonymous || user.emailVerified);

let userLoad: Promise<boolean> | null = null;

/**
 * Loads once per page life, whichever of the start-up and a later sign-in comes first; false
 * when a step failed (it has told the writer), which ends the start-up there.
 */
function ensureLoadedFor(user: User): Promise<boolean> {
  userLoad ??= loadForUser(user).then(
    () => true,
    (error) => {
      userLoad = null;
      console.error('[Layout] Start-up failed:', error);
      return false;
    },
  );
  return userLoad;
}

/** Loads what the page needs for a signed-in user, then starts the timers. */
export async function loadForUser(user: User): Promise<void> {
  const files = useFilesStore();
  const layout = useLayoutStore();
  layout.setLoadingDialogOpen(true, 'Loading data');
  try {
    files.loadLocalSettings();
    // the key store does not wait on the login report, nor the user's record and the model
    // catalogue on each other; both wait on the report, and the loading ends with the slowest
    const keys = useLocalDataStore().loadLocalDataAtStart();
    const reported = user.getIdToken().then((token) => apiOnLogin(token));
    const [keysLoaded, report] = await Promise.allSettled([keys, reported]);
    if (keysLoaded.status === 'rejected') throw keysLoaded.reason;
    notifyKeysUnavailable(keysLoaded.value);
    if (report.status === 'rejected') throw report.reason;
    const userData = layout.loadUserData();
    const models = layout.loadModelData();
    await userData;
    await models;
  } finally {
    // a failed step has shown its notification; the page stays usable
    layout.setLoadingDialogOpen(false);
  }
  Notify.create({
    message: user.isAnonymous ? 'Logged in as guest' : `Logged in as ${user.email ?? ''}`,
    icon: 'mdi-account-outline',
    color: 'positive',
    position: 'top',
    timeout: 4000,
  });
  startTimers();
}

/** The progress caption of a download of known or unknown size. */
export function progressCaption(received: number, total: number | null | undefined): string {
  if (!total || !Number.isFinite(total) || total <= 0) return `${Math.round(received / 1024)} KB`;
  return `${Math.min(100, Math.round((received / total) * 100))}%`;
}

/** Saves first; when that fails, asks before the application goes away. */
async function saveBeforeLeaving(): Promise<boolean> {
  try {
    await quickSave(true);
    if (!useFilesStore().getDirtyFiles().length) return true;
    return confirmClose('Data has been modified and cannot be saved right now. Are you sure you want to close the application?');
  } catch {
    return confirmClose('Data could not be saved. Are you sure you want to close the application?');
  }
}

function confirmClose(message: string): Promise<boolean> {
  return new Promise((resolve) => {
    Dialog.create({ title: 'Confirm close', message, persistent: true, cancel: true })
      .onOk(() => resolve(true))
      .onCancel(() => resolve(false));
  });
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function installUpdate(update: AvailableUpdate): Promise<void> {
  if (!(await saveBeforeLeaving())) return;
  let cancelled = false;
  const note = Notify.create({
    group: false,
    timeout: 0,
    spinner: true,
    message: 'Download update...',
    caption: '0%',
    actions: [
      {
        label: 'Cancel',
        color: 'white',
        handler: () => {
          cancelled = true;
          void cancelUpdateDownload(update).catch((error) => console.error('[Updater] Cancel failed:', error));
        },
      },
    ],
  });
  let total: number | null = null;
  let received = 0;
  try {
    await downloadAndInstallUpdate(update, (progress) => {
      if (progress.event === 'Started') total = progress.data.contentLength ?? null;
      else if (progress.event === 'Progress') {
        received += progress.data.chunkLength;
        note({ caption: progressCaption(received, total) });
      } else if (progress.event === 'Finished') {
        // the signature is checked after the download: no success until the shell accepts it
        note({ message: 'Uploading done!', caption: 'Checking the update...', actions: [] });
      }
    });
  } catch (error) {
    note();
    console.error('[Updater] Update failed:', error);
    if (cancelled) {
      Notify.create({ message: 'The update download was cancelled.', color: 'grey-8', timeout: 4000 });
    } else {
      Notify.create({
        type: 'negative',
        message: 'The update could not be installed. Nothing was changed.',
        caption: errorText(error),
        timeout: 0,
        multiLine: true,
        actions: [{ label: 'Close', color: 'white' }],
      });
    }
    return;
  }
  note({ icon: 'done', spinner: false, message: 'Uploading done!', caption: '', timeout: 2500 });
  await restartApp();
}

/**
 * Asks the updater at once; a newer version is offered once the writer is signed in, so that the
 * offer never covers the sign-in dialog and opens above the project selection.
 */
export async function checkForAppUpdate(signedIn: Promise<void> = writerSignedIn()): Promise<void> {
  let update: AvailableUpdate | null = null;
  try {
    update = await checkForUpdate();
  } catch {
    return;
  }
  if (!update) return;
  const found = update;
  await signedIn;
  // the project selection opened with the sign-in shows first: a dialog opened later lies above it
  await nextTick();
  // release notes come from outside: rendered as sanitised Markdown, versions as escaped text
  const message = sanitizeHtml(
    `Current version: ${escapeText(found.currentVersion)}<br />New version: ${escapeText(found.version)}` +
      `<br /><br />Here is what is new:<br /><br /> ${renderMarkdown(found.body ?? '')}<br /><br />`,
  );
  Dialog.create({
    title: 'Update Available',
    message,
    html: true,
    persistent: true,
    ok: { label: 'Install now' },
    cancel: { label: 'Later' },
  }).onOk(() => void installUpdate(found).catch((error) => console.error('[Updater] Update failed:', error)));
}

let closeGuard: Promise<void> | null = null;

/**
 * On a close request: save, and ask before closing when pages stay unsaved. A request that comes
 * while one is being handled (its save or its question) joins it instead of asking again.
 */
export function closeRequestGuard(): Promise<void> {
  closeGuard ??= (async () => {
    try {
      if (await saveBeforeLeaving()) await destroyWindow();
    } finally {
      closeGuard = null;
    }
  })();
  return closeGuard;
}

export interface LayoutStartup {
  dispose(): void;
}

/** Creation and mount steps shared by both layouts. */
export function startLayout(options: { mobile: boolean }): LayoutStartup {
  markStartupStep('layout-created');
  const files = useFilesStore();
  const layout = useLayoutStore();
  const cleanups: (() => void)[] = [];

  const keyWatch = (event: KeyboardEvent) => {
    layout.ctrlDown = event.ctrlKey || event.metaKey;
  };
  window.addEventListener('keydown', keyWatch);
  window.addEventListener('keyup', keyWatch);
  cleanups.push(() => {
    window.removeEventListener('keydown', keyWatch);
    window.removeEventListener('keyup', keyWatch);
  });

  const auth = identityAuth();
  let hadUser = false;
  if (auth) {
    const stop = onAuthStateChanged(auth, (user) => {
      // a sign-in later in the page's life is loaded by the sign-in dialog, which starts the timers
      if (hadUser && !user) layout.loginDialogOpen = true;
      hadUser = !!user;
    });
    cleanups.push(stop);
  }

  if (runsInDesktopApp()) {
    void checkForAppUpdate();
    void onWindowCloseRequested(() => void closeRequestGuard()).then((stop) => cleanups.push(() => void stop()));
  }

  usePromptsStore().initialise();

  void (async () => {
    if (options.mobile) {
      layout.setLeftDrawerOpen(false);
      layout.rightDrawerOpen = false;
    }
    const user = await waitForCurrentUser();
    markStartupStep('user-known');
    // the version shows in the user menu; the first screen does not wait for the shell's answer
    if (runsInDesktopApp()) {
      void getAppVersion().then(
        (version) => (layout.desktopAppVersion = version),
        () => (layout.desktopAppVersion = null),
      );
    }
    tellOfPageRestart();
    if (usable(user)) {
      // a failed login report (or any failed step) ends the start-up: no project selection
      if (await ensureLoadedFor(user)) {
        await reopenProjectAfterPageRestart(files);
        if (!files.projectName) layout.projectSelectionDialogOpen = true;
        markWriterSignedIn();
        markFirstUsableScreen();
      }
    } else {
      layout.loginDialogOpen = true;
    }
    if (files.selectedFile) {
      try {
        window.history.replaceState({ fileId: files.selectedFile.id }, '');
      } catch (error) {
        console.error('Failed to initialize history state:', error);
      }
    }
  })();

  const onPopState = (event: PopStateEvent) => {
    const fileId = (event.state as { fileId?: string } | null)?.fileId;
    if (fileId) files.selectFileFromHistory(fileId);
  };
  window.addEventListener('popstate', onPopState);
  cleanups.push(() => window.removeEventListener('popstate', onPopState));

  return {
    dispose() {
      for (const cleanup of cleanups.splice(0)) cleanup();
    },
  };
}

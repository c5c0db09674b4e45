// Marks of the start in the page's performance timeline. The page only marks; the start-up
// benchmark's own build of the page observes the marks and reports them, no other build does.

export const APP_MOUNTED_MARK = 'tolvane:app-mounted';
export const FIRST_USABLE_SCREEN_MARK = 'tolvane:first-usable-screen';

/** How long what waits for the first screen waits at most, should it never be marked. */
const FIRST_SCREEN_WAIT_MS = 3000;

let firstScreenMarked = false;
let firstScreenShown: () => void = () => {};
const firstScreen = new Promise<void>((resolve) => (firstScreenShown = resolve));

function mark(name: string): void {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') performance.mark(name);
}

export function markAppMounted(): void {
  mark(APP_MOUNTED_MARK);
}

/** Steps between the first script and the first screen, so the benchmark can tell where time goes. */
export type StartupStep = 'boot-steps-loaded' | 'layout-created' | 'user-known';

export function markStartupStep(step: StartupStep): void {
  mark(`tolvane:${step}`);
}

/**
 * Marks, once in the page's life, that the first screen (the sign-in dialog or the signed-in
 * layout) is painted and answers input: after its next frame, once the thread is free again.
 */
export function markFirstUsableScreen(): void {
  if (firstScreenMarked) return;
  firstScreenMarked = true;
  const afterFrame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (run: () => void) => setTimeout(run, 0);
  afterFrame(() =>
    setTimeout(() => {
      mark(FIRST_USABLE_SCREEN_MARK);
      firstScreenShown();
    }, 0),
  );
}

/**
 * Resolves once the first screen is usable (at the latest a few seconds after the first call),
 * so that what is not on it loads after it instead of competing with it.
 */
export function afterFirstScreen(): Promise<void> {
  return Promise.race([firstScreen, new Promise<void>((resolve) => setTimeout(resolve, FIRST_SCREEN_WAIT_MS))]);
}

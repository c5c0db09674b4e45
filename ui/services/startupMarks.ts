// Marks of the start in the page's performance timeline. The page only marks; the start-up
// benchmark's own build of the page observes the marks and reports them, no other build does.

export const APP_MOUNTED_MARK = 'tolvane:app-mounted';
export const FIRST_USABLE_SCREEN_MARK = 'tolvane:first-usable-screen';

let firstScreenMarked = false;

function mark(name: string): void {
  if (typeof performance !== 'undefined' && typeof performance.mark === 'function') performance.mark(name);
}

export function markAppMounted(): void {
  mark(APP_MOUNTED_MARK);
}

/**
 * Marks, once in the page's life, that the first screen (the sign-in dialog or the signed-in
 * layout) is painted and answers input: after its next frame, once the thread is free again.
 */
export function markFirstUsableScreen(): void {
  if (firstScreenMarked) return;
  firstScreenMarked = true;
  const afterFrame = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (run: () => void) => setTimeout(run, 0);
  afterFrame(() => setTimeout(() => mark(FIRST_USABLE_SCREEN_MARK), 0));
}

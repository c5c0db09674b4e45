// Dragging a tree row by the pointer itself, for the desktop shell.
//
// The shell's engine hands an HTML drag over to the system's drag and drop, which tells the page
// of the pointer's moves late or not at all: a row released at an ordinary speed lands nowhere (or
// where the pointer was a moment before), and the press meanwhile selects text. Mouse events come
// as the pointer moves, so there the row follows them instead.
import { ref } from 'vue';

export type DropPlace = { fileId: string; strip: 'before' | 'after' | null };

/** Where a row dragged by the pointer would land now; null while none is dragged or off the tree. */
export const pointerDropPlace = ref<DropPlace | null>(null);

/** Pointer travel that turns a press into a drag, as the engine's own threshold does. */
const DRAG_THRESHOLD_PX = 4;

/** The drop target an element belongs to: a row, or the strip before or after one. */
export function dropPlaceOf(element: Element | null): DropPlace | null {
  const strip = element?.closest<HTMLElement>('[data-strip]');
  if (strip) {
    // a flat row's "after" strips may close pages above it: each names its own
    const fileId = strip.dataset.stripFileId;
    const side = strip.dataset.strip === 'after' ? 'after' : 'before';
    return fileId ? { fileId, strip: side } : null;
  }
  const row = element?.closest<HTMLElement>('#files [data-file-id]');
  return row?.dataset.fileId ? { fileId: row.dataset.fileId, strip: null } : null;
}

const placeAt = (event: MouseEvent) => dropPlaceOf(document.elementFromPoint(event.clientX, event.clientY));

export interface PointerDragHooks {
  start(): void;
  end(place: DropPlace | null): void;
}

/** Follows a press on a row: past the threshold it is a drag, and the release drops it. */
export function followPointerDrag(press: MouseEvent, hooks: PointerDragHooks): void {
  let dragging = false;
  const move = (event: MouseEvent) => {
    if (!dragging) {
      if (Math.max(Math.abs(event.clientX - press.clientX), Math.abs(event.clientY - press.clientY)) < DRAG_THRESHOLD_PX) return;
      dragging = true;
      // the sweep across the tree selects no text, as a panel handle's drag does not
      document.body.style.userSelect = 'none';
      window.getSelection()?.removeAllRanges();
      hooks.start();
    }
    pointerDropPlace.value = placeAt(event);
  };
  const release = (event: MouseEvent) => {
    document.removeEventListener('mousemove', move, true);
    document.removeEventListener('mouseup', release, true);
    if (!dragging) return;
    document.body.style.userSelect = '';
    window.getSelection()?.removeAllRanges();
    pointerDropPlace.value = null;
    // the click that the release makes opens no page
    const swallow = (click: MouseEvent) => {
      click.stopPropagation();
      click.preventDefault();
    };
    document.addEventListener('click', swallow, { capture: true, once: true });
    setTimeout(() => document.removeEventListener('click', swallow, true));
    hooks.end(placeAt(event));
  };
  document.addEventListener('mousemove', move, true);
  document.addEventListener('mouseup', release, true);
}

// One drag of a tree row at a time: where it was last over, and whether a drop took it.
//
// The desktop shell's engine passes a drop on only when it has answered the pointer's last move
// over the target; a row released at an ordinary speed, before that answer, ends as a cancelled
// drag without a drop event. What the page saw last (its own drag-over events) says where the
// writer let go, so the drag can still land there.

export type DropPlace = { fileId: string; strip: 'before' | 'after' | null };

let lastOver: Element | null = null;
let dropped = false;

function onDragOver(event: DragEvent) {
  lastOver = event.target instanceof Element ? event.target : null;
}

export function beginTreeDrag(): void {
  lastOver = null;
  dropped = false;
  document.addEventListener('dragover', onDragOver, true);
}

/** A drop event reached a row or a strip. */
export function treeDropTaken(): void {
  dropped = true;
}

/**
 * Where a drag that no drop took ended: the row or strip under the pointer as it let go, else the
 * one the page last saw it over (the engine's last moves may not have reached the page). Nothing
 * when a drop took it; the drag is over either way.
 */
export function endTreeDrag(at: { clientX: number; clientY: number }): DropPlace | null {
  document.removeEventListener('dragover', onDragOver, true);
  const missed = !dropped;
  const over = lastOver;
  lastOver = null;
  dropped = false;
  if (!missed) return null;
  const released = document.elementFromPoint(at.clientX, at.clientY);
  return (released && dropPlaceOf(released)) ?? (over ? dropPlaceOf(over) : null);
}

/** The drop target an element belongs to: a row, or the strip before or after one. */
export function dropPlaceOf(element: Element): DropPlace | null {
  const strip = element.closest<HTMLElement>('[data-strip]');
  if (strip) {
    const row = strip.parentElement?.querySelector<HTMLElement>(':scope > [data-file-id]');
    const side = strip.dataset.strip === 'after' ? 'after' : 'before';
    return row?.dataset.fileId ? { fileId: row.dataset.fileId, strip: side } : null;
  }
  const row = element.closest<HTMLElement>('#files [data-file-id]');
  return row?.dataset.fileId ? { fileId: row.dataset.fileId, strip: null } : null;
}

// Widths of the three panels of the main page: the file tree, the page and the AI panel. The
// page keeps at least its minimum; the side panels give way to it.

export const LEFT_MIN_WIDTH = 280;
export const RIGHT_MIN_WIDTH = 400;
export const MAIN_MIN_WIDTH = 400;
export const HANDLE_WIDTH = 4;
export const LEFT_OPEN_WIDTH = 300;
export const RIGHT_OPEN_WIDTH = 350;
export const RESIZE_RECLAMP_DELAY_MS = 100;

export interface PanelRow {
  rowWidth: number;
  leftShown: boolean;
  rightShown: boolean;
  leftWidth: number;
  rightWidth: number;
}

/** Room taken by the handles: one beside each shown side panel. */
export function handlesWidth(leftShown: boolean, rightShown: boolean): number {
  return (Number(leftShown) + Number(rightShown)) * HANDLE_WIDTH;
}

export function mainPanelWidth(row: PanelRow): number {
  return Math.max(MAIN_MIN_WIDTH, row.rowWidth - row.leftWidth - row.rightWidth - handlesWidth(row.leftShown, row.rightShown));
}

/**
 * A side panel's new width for a proposed one: at least its minimum, but never so wide that the
 * page keeps less than its own minimum (that rule wins). `others` is the other side panel's width
 * and `handles` the handles' room with this panel shown.
 */
function clampSide(proposed: number, minimum: number, rowWidth: number, others: number, handles: number): number {
  const width = Math.max(minimum, proposed);
  const mostAllowed = rowWidth - MAIN_MIN_WIDTH - others - handles;
  return Math.max(0, width > mostAllowed ? mostAllowed : width);
}

export function clampLeftWidth(proposed: number, row: PanelRow): number {
  return clampSide(proposed, LEFT_MIN_WIDTH, row.rowWidth, row.rightWidth, row.rightShown ? 2 * HANDLE_WIDTH : HANDLE_WIDTH);
}

export function clampRightWidth(proposed: number, row: PanelRow): number {
  return clampSide(proposed, RIGHT_MIN_WIDTH, row.rowWidth, row.leftWidth, row.leftShown ? 2 * HANDLE_WIDTH : HANDLE_WIDTH);
}

/**
 * Side panels that leave the page less than its minimum share the room that is left, each in
 * proportion to its width: neither is cut down to a sliver while the other keeps its width.
 */
function shareRoom(row: PanelRow, leftWidth: number, rightWidth: number): { leftWidth: number; rightWidth: number } {
  const left = row.leftShown ? leftWidth : 0;
  const right = row.rightShown ? rightWidth : 0;
  const room = Math.max(0, row.rowWidth - MAIN_MIN_WIDTH - handlesWidth(row.leftShown, row.rightShown));
  if (left + right <= room) return { leftWidth, rightWidth };
  const leftShare = Math.round((room * left) / (left + right));
  return { leftWidth: row.leftShown ? leftShare : leftWidth, rightWidth: row.rightShown ? room - leftShare : rightWidth };
}

/**
 * After a window resize each shown side panel grows by a pixel (at least to its minimum), as if its
 * handle had moved 1 px outwards; when the page would then keep less than its minimum, the side
 * panels share what is left. A shown panel that a very narrow window squeezed to nothing comes
 * back with the room, or its toggle would only hide what is already out of sight.
 */
export function reclampAfterResize(row: PanelRow): { leftWidth: number; rightWidth: number } {
  let { leftWidth, rightWidth } = row;
  if (row.leftShown) leftWidth = Math.max(LEFT_MIN_WIDTH, leftWidth + 1);
  if (row.rightShown) rightWidth = Math.max(RIGHT_MIN_WIDTH, rightWidth + 1);
  return shareRoom(row, leftWidth, rightWidth);
}

/**
 * Opening widths that do not fit beside the page's minimum (a window narrower than both side
 * panels and the page) are narrowed together, so that nothing is cut off and the file tree keeps
 * room for its titles. Widths that fit are left as they are.
 */
export function fitToRow(row: PanelRow): { leftWidth: number; rightWidth: number } {
  return shareRoom(row, row.leftWidth, row.rightWidth);
}

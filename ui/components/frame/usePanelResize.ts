// Drag handles and window resizes of the main page's three panels.
import { computed, onMounted, onUnmounted, ref, watch, type Ref } from 'vue';
import {
  LEFT_OPEN_WIDTH,
  RESIZE_RECLAMP_DELAY_MS,
  RIGHT_OPEN_WIDTH,
  clampLeftWidth,
  clampRightWidth,
  fitToRow,
  mainPanelWidth,
  reclampAfterResize,
  type PanelRow,
} from './panelWidths';

export type PanelSide = 'left' | 'right';

interface Drag {
  side: PanelSide;
  startX: number;
  startWidth: number;
}

function pointerX(event: MouseEvent | TouchEvent): number | null {
  if ('touches' in event) return event.touches[0]?.clientX ?? null;
  return event.clientX;
}

export function usePanelResize(row: Ref<HTMLElement | null>, leftShown: () => boolean, rightShown: () => boolean) {
  const leftWidth = ref(0);
  const rightWidth = ref(0);
  // null until the row has been laid out
  const rowWidth = ref<number | null>(null);
  let drag: Drag | null = null;
  let reclampTimer: ReturnType<typeof setTimeout> | null = null;

  const measure = () => {
    rowWidth.value = row.value ? row.value.clientWidth : null;
  };
  const current = (): PanelRow => ({
    rowWidth: rowWidth.value ?? 0,
    leftShown: leftShown(),
    rightShown: rightShown(),
    leftWidth: leftWidth.value,
    rightWidth: rightWidth.value,
  });

  const mainWidth = computed(() => (rowWidth.value === null ? '100%' : `${mainPanelWidth(current())}px`));

  function onMove(event: MouseEvent | TouchEvent) {
    const x = pointerX(event);
    if (!drag || x === null) return;
    measure();
    if (drag.side === 'left' && leftShown()) {
      leftWidth.value = clampLeftWidth(drag.startWidth + (x - drag.startX), current());
    } else if (drag.side === 'right' && rightShown()) {
      rightWidth.value = clampRightWidth(drag.startWidth - (x - drag.startX), current());
    }
  }

  function endDrag() {
    if (!drag) return;
    drag = null;
    document.removeEventListener('mousemove', onMove);
    document.removeEventListener('touchmove', onMove);
    document.removeEventListener('mouseup', endDrag);
    document.removeEventListener('touchend', endDrag);
    document.body.style.userSelect = '';
  }

  function startDrag(side: PanelSide, event: MouseEvent | TouchEvent) {
    const x = pointerX(event);
    if (x === null) return;
    endDrag();
    drag = { side, startX: x, startWidth: side === 'left' ? leftWidth.value : rightWidth.value };
    document.addEventListener('mousemove', onMove);
    document.addEventListener('touchmove', onMove);
    document.addEventListener('mouseup', endDrag);
    document.addEventListener('touchend', endDrag);
    // no text gets selected while the pointer sweeps over the page
    document.body.style.userSelect = 'none';
  }

  function onWindowResize() {
    measure();
    if (reclampTimer) clearTimeout(reclampTimer);
    reclampTimer = setTimeout(() => {
      reclampTimer = null;
      measure();
      const widths = reclampAfterResize(current());
      leftWidth.value = widths.leftWidth;
      rightWidth.value = widths.rightWidth;
    }, RESIZE_RECLAMP_DELAY_MS);
  }

  function openAtOpeningWidths(side: PanelSide | 'both') {
    if (side !== 'right') leftWidth.value = leftShown() ? LEFT_OPEN_WIDTH : 0;
    if (side !== 'left') rightWidth.value = rightShown() ? RIGHT_OPEN_WIDTH : 0;
    measure();
    // in a narrow window the opening widths would push the AI panel out of sight
    if (rowWidth.value === null) return;
    const widths = fitToRow(current());
    leftWidth.value = widths.leftWidth;
    rightWidth.value = widths.rightWidth;
  }

  // a reopened panel always comes back at its opening width
  watch(leftShown, () => openAtOpeningWidths('left'));
  watch(rightShown, () => openAtOpeningWidths('right'));

  onMounted(() => {
    openAtOpeningWidths('both');
    window.addEventListener('resize', onWindowResize);
  });

  onUnmounted(() => {
    endDrag();
    if (reclampTimer) clearTimeout(reclampTimer);
    window.removeEventListener('resize', onWindowResize);
  });

  return { leftWidth, rightWidth, mainWidth, startDrag };
}

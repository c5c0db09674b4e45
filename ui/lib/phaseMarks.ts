// Where the time of work the writer waits on goes (a page switch, say), as measures in the page's
// performance timeline. The benchmarks read them; nothing in the application does.

export const PAGE_PHASE = 'tolvane-page:';

const timeline = typeof performance !== 'undefined' && typeof performance.measure === 'function' ? performance : null;

/** Measures `phase` from `start` to now and gives now, the start of the next phase. */
export function measurePhase(phase: string, start: number): number {
  const end = performance.now();
  timeline?.measure(PAGE_PHASE + phase, { start, end });
  return end;
}

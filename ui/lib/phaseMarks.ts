// Where the time of work the writer waits on goes (a page switch, say), as measures in the page's
// performance timeline. The benchmarks read them; nothing in the application does.

export const PAGE_PHASE = 'tolvane-page:';

/** Measures kept at most: a long session drops the older ones rather than growing the timeline. */
const KEPT_MEASURES = 2000;

const timeline = typeof performance !== 'undefined' && typeof performance.measure === 'function' ? performance : null;
const names = new Set<string>();
let kept = 0;

/** Measures `phase` from `start` to now and gives now, the start of the next phase. */
export function measurePhase(phase: string, start: number): number {
  const end = performance.now();
  if (!timeline) return end;
  if (++kept > KEPT_MEASURES) {
    for (const name of names) timeline.clearMeasures(name);
    kept = 1;
  }
  const name = PAGE_PHASE + phase;
  names.add(name);
  timeline.measure(name, { start, end });
  return end;
}

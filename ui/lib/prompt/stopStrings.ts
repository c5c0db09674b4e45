/** The model's comma-separated stop strings as a list (empty pieces dropped). */
export function splitStopStrings(stopStrings: string | null | undefined): string[] {
  if (!stopStrings) return [];
  return stopStrings.split(',').filter((s) => s.length > 0);
}

/**
 * Removes stop strings that the model left at the end of its answer. Only the tail counts:
 * a stop string inside the answer is the writer's text (e.g. a code sample) and stays.
 * Each stop string is removed at most once.
 */
export function removeTrailingStopStrings(text: string, stopStrings: string[]): string {
  const left = new Set(stopStrings);
  let out = text;
  let changed = true;
  while (changed && left.size > 0) {
    changed = false;
    const trimmed = out.trimEnd();
    for (const s of left) {
      if (trimmed.endsWith(s)) {
        out = trimmed.slice(0, trimmed.length - s.length);
        left.delete(s);
        changed = true;
        break;
      }
    }
  }
  return out;
}

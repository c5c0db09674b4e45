/** A typed LM Studio port as a number, or null when it cannot name a local port. */
export function lmStudioPort(text: unknown): number | null {
  const value = typeof text === 'number' ? text : typeof text === 'string' && /^\s*\d+\s*$/.test(text) ? Number(text) : NaN;
  return Number.isInteger(value) && value >= 1 && value <= 65535 ? value : null;
}

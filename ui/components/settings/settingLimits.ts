// The ranges an editor accepts for model defaults and agent counts, so that what is stored is
// always a number a provider takes; a run or iteration count has an upper bound.
export interface Limit {
  min: number;
  max: number;
  step: number;
  integer?: boolean;
}

export const LIMITS = {
  defaultTemperature: { min: 0, max: 1, step: 0.01 },
  defaultTopP: { min: 0, max: 1, step: 0.01 },
  defaultMinP: { min: 0, max: 1, step: 0.01 },
  defaultTopK: { min: 0, max: 200, step: 1, integer: true },
  defaultRepeatPenalty: { min: 0, max: 2, step: 0.05 },
  defaultFrequencyPenalty: { min: 0, max: 1, step: 0.01 },
  defaultPresencePenalty: { min: 0, max: 1, step: 0.01 },
  defaultMaxTokens: { min: 1, max: 1_000_000, step: 1, integer: true },
  contextSize: { min: 1, max: 10_000_000, step: 1, integer: true },
  promptTimes: { min: 1, max: 10, step: 1, integer: true },
  gpuLayers: { min: 0, max: 1000, step: 1, integer: true },
  maxRuns: { min: 1, max: 20, step: 1, integer: true },
} satisfies Record<string, Limit>;

export type LimitedField = keyof typeof LIMITS;

/**
 * The value to store for a typed or slid value: a number inside the field's range, or null when
 * the input holds no number at all (then nothing is stored).
 */
export function clampSetting(field: LimitedField, raw: unknown, upper?: number): number | null {
  const limit: Limit = LIMITS[field];
  const text = typeof raw === 'string' ? raw.trim() : raw;
  if (text === '' || text === null || text === undefined) return null;
  const value = typeof text === 'number' ? text : Number(text);
  if (!Number.isFinite(value)) return null;
  const max = upper !== undefined && upper >= limit.min ? Math.min(upper, limit.max) : limit.max;
  const bounded = Math.min(max, Math.max(limit.min, value));
  return limit.integer ? Math.round(bounded) : bounded;
}

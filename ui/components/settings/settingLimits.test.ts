import { describe, expect, it } from 'vitest';
import { clampSetting, type LimitedField } from './settingLimits';

describe('clampSetting', () => {
  it.each<[LimitedField, unknown, number | null]>([
    ['defaultTemperature', 0.7, 0.7],
    ['defaultTemperature', 3, 1],
    ['defaultTemperature', -0.5, 0],
    ['defaultFrequencyPenalty', '1.8', 1],
    ['defaultPresencePenalty', -2, 0],
    ['defaultRepeatPenalty', 2.5, 2],
    ['defaultTopK', 40.6, 41],
    ['defaultTopK', 1e6, 200],
    ['promptTimes', '0', 1],
    ['promptTimes', 500, 10],
    ['promptTimes', '2.4', 2],
    ['maxRuns', 1e9, 20],
    ['maxRuns', -3, 1],
    ['contextSize', ' 8192 ', 8192],
    ['defaultMaxTokens', 0, 1],
    ['defaultMaxTokens', 'abc', null],
    ['contextSize', '', null],
    ['defaultTemperature', Number.NaN, null],
    ['defaultTemperature', Number.POSITIVE_INFINITY, null],
    ['promptTimes', null, null],
  ])('%s of %j gives %j', (field, raw, expected) => {
    expect(clampSetting(field, raw)).toBe(expected);
  });

  it('keeps a field under a model-given upper bound, never above its own', () => {
    expect(clampSetting('gpuLayers', 50, 32)).toBe(32);
    expect(clampSetting('gpuLayers', 5000, 99999)).toBe(1000);
  });
});

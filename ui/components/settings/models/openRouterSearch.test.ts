import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { OpenRouterModelInfo } from '../../../lib/modelPacks/builders';
import { useOpenRouterSearch } from './openRouterSearch';

const info = (id: string): OpenRouterModelInfo => ({ id, name: id, description: '', context_length: 8192 });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the cloud model search', () => {
  it('asks once after 500 ms of quiet, with the last text and 100 results', async () => {
    const search = vi.fn(async (text: string) => [info(`meta/${text}`)]);
    const s = useOpenRouterSearch(search);
    for (const text of ['l', 'll', 'lla', 'llam', 'llama']) {
      s.onTextChanged(text);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(search).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(400);
    expect(search.mock.calls).toEqual([['llama', 100]]);
    expect(s.results.value.map((m) => m.id)).toEqual(['meta/llama']);
  });

  it('asks at the latest 3000 ms after the first change while the writer keeps typing', async () => {
    const search = vi.fn(async () => []);
    const s = useOpenRouterSearch(search);
    for (let i = 0; i < 16; i++) {
      s.onTextChanged('mistral'.padEnd(3 + i, 'x'));
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(search).toHaveBeenCalled();
    expect(search.mock.calls.length).toBeLessThan(3);
  });

  it('empties the list for fewer than 3 characters without asking', async () => {
    const search = vi.fn(async () => [info('a/b')]);
    const s = useOpenRouterSearch(search);
    s.onTextChanged('gemma');
    await vi.advanceTimersByTimeAsync(500);
    expect(s.results.value).toHaveLength(1);
    s.onTextChanged('ge');
    await vi.advanceTimersByTimeAsync(500);
    expect(search).toHaveBeenCalledTimes(1);
    expect(s.results.value).toEqual([]);
    expect(s.answered.value).toBe(false);
  });

  it('keeps the answer to the newest text when an older answer comes later', async () => {
    const answers: Record<string, (found: OpenRouterModelInfo[]) => void> = {};
    const search = (text: string) => new Promise<OpenRouterModelInfo[]>((resolve) => (answers[text] = resolve));
    const s = useOpenRouterSearch(search);
    s.onTextChanged('qwen');
    await vi.advanceTimersByTimeAsync(500);
    s.onTextChanged('phi3');
    await vi.advanceTimersByTimeAsync(500);
    answers.phi3([info('microsoft/phi3')]);
    await vi.advanceTimersByTimeAsync(0);
    answers.qwen([info('qwen/qwen')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(s.results.value.map((m) => m.id)).toEqual(['microsoft/phi3']);
    expect(s.searching.value).toBe(false);
  });
});

import { describe, expect, it, vi } from 'vitest';
import {
  KeyRecordError,
  ProtectedKeyStore,
  parseKeyRecord,
  serializeKeyRecord,
  type ProtectedTextStore,
} from './keyStore';

/** A text store whose writes finish after a chosen delay, recording what was written. */
function memoryStore(initial: string | null = null, writeDelays: number[] = []) {
  let text = initial;
  const writes: string[] = [];
  const store: ProtectedTextStore & { writes: string[]; text(): string | null } = {
    writes,
    text: () => text,
    async read() {
      return text;
    },
    async write(value: string) {
      const delay = writeDelays.shift() ?? 0;
      await new Promise((resolve) => setTimeout(resolve, delay));
      text = value;
      writes.push(value);
    },
  };
  return store;
}

describe('stored key record', () => {
  it.each([
    ['nothing stored', null, { providerKeys: [], modelKeys: {} }],
    ['empty text', '', { providerKeys: [], modelKeys: {} }],
    [
      'the older bare list of pairs',
      '[{"name":"OpenAI API Key","key":"sk-1"},{"name":"Anthropic API Key","key":null}]',
      {
        providerKeys: [
          { name: 'OpenAI API Key', key: 'sk-1' },
          { name: 'Anthropic API Key', key: null },
        ],
        modelKeys: {},
      },
    ],
    [
      'the structured record',
      '{"providerKeys":[{"name":"OpenAI API Key","key":"sk-1"}],"modelKeys":{"m-1":"own"}}',
      { providerKeys: [{ name: 'OpenAI API Key', key: 'sk-1' }], modelKeys: { 'm-1': 'own' } },
    ],
    ['a record with only model keys', '{"modelKeys":{"m-2":"k"}}', { providerKeys: [], modelKeys: { 'm-2': 'k' } }],
  ])('reads %s', (_label, text, expected) => {
    expect(parseKeyRecord(text)).toEqual(expected);
  });

  it.each([
    ['text that is not JSON', 'not json'],
    ['a number', '42'],
    ['a pair without a name', '[{"key":"x"}]'],
    ['a key that is not text', '[{"name":"OpenAI API Key","key":5}]'],
    ['model keys that are not a map', '{"modelKeys":["a"]}'],
    ['a model key that is not text', '{"modelKeys":{"m":1}}'],
  ])('rejects %s as bad data', (_label, text) => {
    expect(() => parseKeyRecord(text)).toThrow(KeyRecordError);
  });

  it('round-trips through its stored form', () => {
    const record = { providerKeys: [{ name: 'OpenRouter API Key', key: 'or' }], modelKeys: { a: 'b' } };
    expect(parseKeyRecord(serializeKeyRecord(record))).toEqual(record);
  });
});

describe('ProtectedKeyStore', () => {
  it('merges provider keys and model keys instead of replacing one with the other', async () => {
    const backend = memoryStore('{"providerKeys":[],"modelKeys":{"m-1":"own-1"}}');
    const store = new ProtectedKeyStore(backend);
    await store.update((r) => {
      r.providerKeys = [{ name: 'OpenAI API Key', key: 'sk' }];
    });
    await store.update((r) => {
      r.modelKeys['m-2'] = 'own-2';
    });
    expect(await store.read()).toEqual({
      providerKeys: [{ name: 'OpenAI API Key', key: 'sk' }],
      modelKeys: { 'm-1': 'own-1', 'm-2': 'own-2' },
    });
  });

  it('runs changes one after another in the order made, even when an earlier write is slower', async () => {
    // the first write takes longest; without serialising, the second change would read the old
    // record and the first write would land last
    const backend = memoryStore(null, [30, 0, 0]);
    const store = new ProtectedKeyStore(backend);
    await Promise.all([
      store.update((r) => void (r.modelKeys.a = '1')),
      store.update((r) => void (r.modelKeys.b = '2')),
      store.update((r) => void (r.modelKeys.a = '3')),
    ]);
    expect(backend.writes.map((w) => JSON.parse(w).modelKeys)).toEqual([{ a: '1' }, { a: '1', b: '2' }, { a: '3', b: '2' }]);
    expect(parseKeyRecord(backend.text()).modelKeys).toEqual({ a: '3', b: '2' });
  });

  it('a failing write rejects its caller and does not stop the changes queued after it', async () => {
    const backend = memoryStore();
    const write = vi.spyOn(backend, 'write').mockRejectedValueOnce(new Error('keyring locked'));
    const store = new ProtectedKeyStore(backend);
    const first = store.update((r) => void (r.modelKeys.a = '1'));
    const second = store.update((r) => void (r.modelKeys.b = '2'));
    await expect(first).rejects.toThrow('keyring locked');
    await expect(second).resolves.toBeUndefined();
    expect(write).toHaveBeenCalledTimes(2);
    expect(parseKeyRecord(backend.text()).modelKeys).toEqual({ b: '2' });
  });

  it('reports bad stored data on read, and never writes an empty record over it', async () => {
    for (const stored of ['garbage', '{"modelKeys":{"m1":7}}', '{"providerKeys":{"x":1},"modelKeys":{"m1":"own"}}']) {
      const backend = memoryStore(stored);
      const write = vi.spyOn(backend, 'write');
      const store = new ProtectedKeyStore(backend);
      await expect(store.read()).rejects.toThrow(KeyRecordError);
      await expect(store.update((r) => void (r.modelKeys.m = 'k'))).rejects.toThrow('nothing was written');
      expect(write).not.toHaveBeenCalled();
      expect(backend.text()).toBe(stored);
    }
  });

  it('does not write when the store itself fails to read', async () => {
    const backend = memoryStore('{}');
    vi.spyOn(backend, 'read').mockRejectedValue(new Error('no credential service'));
    const write = vi.spyOn(backend, 'write');
    const store = new ProtectedKeyStore(backend);
    await expect(store.update((r) => void (r.modelKeys.m = 'k'))).rejects.toThrow('no credential service');
    expect(write).not.toHaveBeenCalled();
  });
});

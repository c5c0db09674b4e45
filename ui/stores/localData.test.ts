// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import {
  LEGACY_KEYS_STORAGE_KEY,
  getApiKeyForEngine,
  isKeylessModelType,
  useLocalDataStore,
  type ApiKeyEntry,
} from './localData';
import { ProtectedKeyStore, parseKeyRecord, useProtectedKeyStore, type ProtectedTextStore } from '../services/keyStore';

type MemoryStore = ProtectedTextStore & { text: string | null };

function memoryStore(initial: string | null = null): MemoryStore {
  const backend: MemoryStore = {
    text: initial,
    async read() {
      return backend.text;
    },
    async write(value: string) {
      backend.text = value;
    },
  };
  return backend;
}

function keysOf(store: ReturnType<typeof useLocalDataStore>) {
  return Object.fromEntries(store.apiKeys.map((e) => [e.name, e.key]));
}

let backend: MemoryStore;

function install(initial: string | null) {
  backend = memoryStore(initial);
  useProtectedKeyStore(new ProtectedKeyStore(backend));
}

beforeEach(() => {
  setActivePinia(createPinia());
  localStorage.clear();
  install(null);
});

describe('provider keys', () => {
  it('starts with the three fixed entries, all empty', () => {
    const store = useLocalDataStore();
    expect(store.apiKeys.map((e) => [e.name, e.key])).toEqual([
      ['OpenAI API Key', ''],
      ['Anthropic API Key', ''],
      ['OpenRouter API Key', ''],
    ]);
  });

  it('loads stored pairs by name and ignores names that are not in the list', async () => {
    install('[{"name":"OpenAI API Key","key":"sk-1"},{"name":"Mistral API Key","key":"x"}]');
    const store = useLocalDataStore();
    await store.loadLocalData();
    expect(keysOf(store)).toEqual({ 'OpenAI API Key': 'sk-1', 'Anthropic API Key': '', 'OpenRouter API Key': '' });
    expect(store.apiKeys).toHaveLength(3);
  });

  it('keeps the models\' own keys when a provider key is written', async () => {
    install('{"providerKeys":[],"modelKeys":{"model-7":"own"}}');
    const store = useLocalDataStore();
    await store.setApiKey('Anthropic API Key', 'ak');
    const record = parseKeyRecord(backend.text);
    expect(record.modelKeys).toEqual({ 'model-7': 'own' });
    expect(record.providerKeys).toEqual([
      { name: 'OpenAI API Key', key: '' },
      { name: 'Anthropic API Key', key: 'ak' },
      { name: 'OpenRouter API Key', key: '' },
    ]);
  });

  it('writes the list even when no entry has the given name, changing nothing', async () => {
    const store = useLocalDataStore();
    await store.setApiKey('Groq API Key', 'gk');
    expect(store.apiKeys).toHaveLength(3);
    expect(parseKeyRecord(backend.text).providerKeys.map((p) => p.name)).not.toContain('Groq API Key');
  });

  it('stores the last of several quick changes', async () => {
    const store = useLocalDataStore();
    await Promise.all([store.setApiKey('OpenAI API Key', 's'), store.setApiKey('OpenAI API Key', 'sk'), store.setApiKey('OpenAI API Key', null)]);
    expect(parseKeyRecord(backend.text).providerKeys[0]).toEqual({ name: 'OpenAI API Key', key: null });
  });

  it('rejects on stored text that is not JSON and leaves the keys as they were', async () => {
    install('{{');
    const store = useLocalDataStore();
    store.apiKeys[0].key = 'typed';
    await expect(store.loadLocalData()).rejects.toThrow();
    expect(store.apiKeys[0].key).toBe('typed');
  });
});

describe('migration of the old clear-text entry', () => {
  const legacy = JSON.stringify([
    { name: 'OpenAI API Key', key: 'old-openai' },
    { name: 'OpenRouter API Key', key: 'old-or' },
  ]);

  it('moves the keys into the protected store and removes the entry; a second start reads only the store', async () => {
    localStorage.setItem(LEGACY_KEYS_STORAGE_KEY, legacy);
    await useLocalDataStore().loadLocalData();
    expect(localStorage.getItem(LEGACY_KEYS_STORAGE_KEY)).toBeNull();
    expect(parseKeyRecord(backend.text).providerKeys.find((p) => p.name === 'OpenRouter API Key')?.key).toBe('old-or');

    setActivePinia(createPinia());
    const read = vi.spyOn(backend, 'read');
    const next = useLocalDataStore();
    await next.loadLocalData();
    expect(read).toHaveBeenCalledTimes(1);
    expect(keysOf(next)).toMatchObject({ 'OpenAI API Key': 'old-openai', 'OpenRouter API Key': 'old-or' });
  });

  it('does not overwrite a key the protected store already has', async () => {
    install('[{"name":"OpenAI API Key","key":"new-openai"}]');
    localStorage.setItem(LEGACY_KEYS_STORAGE_KEY, legacy);
    const store = useLocalDataStore();
    await store.loadLocalData();
    expect(keysOf(store)).toMatchObject({ 'OpenAI API Key': 'new-openai', 'OpenRouter API Key': 'old-or' });
  });

  it('keeps the old entry when the protected write fails', async () => {
    localStorage.setItem(LEGACY_KEYS_STORAGE_KEY, legacy);
    vi.spyOn(backend, 'write').mockRejectedValueOnce(new Error('denied'));
    await expect(useLocalDataStore().loadLocalData()).rejects.toThrow('denied');
    expect(localStorage.getItem(LEGACY_KEYS_STORAGE_KEY)).toBe(legacy);
  });

  it('keeps an unreadable old entry, reports it and still loads the protected keys', async () => {
    install('[{"name":"Anthropic API Key","key":"ak"}]');
    localStorage.setItem(LEGACY_KEYS_STORAGE_KEY, 'not json');
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = useLocalDataStore();
    await store.loadLocalData();
    expect(log).toHaveBeenCalled();
    log.mockRestore();
    expect(store.getApiKey('Anthropic API Key')?.key).toBe('ak');
    expect(localStorage.getItem(LEGACY_KEYS_STORAGE_KEY)).toBe('not json');
  });
});

describe('key helpers', () => {
  const keys = (openai: string | null): ApiKeyEntry[] => [
    { name: 'OpenAI API Key', key: openai, description: '' },
    { name: 'Anthropic API Key', key: 'ak', description: '' },
    { name: 'OpenRouter API Key', key: '', description: '' },
  ];

  it.each([
    ['m', 'openai', 'sk', 'OpenAI API Key'],
    ['m', 'openai', '', null],
    ['m', 'openai', null, null],
    ['m', 'OpenAI', 'sk', null],
    ['m', 'anthropic', 'sk', 'Anthropic API Key'],
    ['m', 'openRouter', 'sk', null],
    ['m', 'openrouter', 'sk', null],
    ['m', 'groq', 'sk', null],
    ['m', 'ollama', 'sk', null],
    ['', 'openai', 'sk', null],
    [null, 'openai', 'sk', null],
    ['m', '', 'sk', null],
  ])('getApiKeyForEngine(%j, %j) with OpenAI key %j gives %j', (modelId, engine, openai, expected) => {
    expect(getApiKeyForEngine(modelId, engine, keys(openai))?.name ?? null).toBe(expected);
  });

  it.each([
    ['cloud', true],
    ['client-ollama', true],
    ['lmstudio', true],
    ['client-openai', false],
    ['client-dall-e', false],
    ['automatic1111-sd', false],
    ['', false],
  ])('isKeylessModelType(%j) is %j', (type, expected) => {
    expect(isKeylessModelType(type)).toBe(expected);
  });
});

describe('a key store that cannot be read at start', () => {
  it('lets the start go on, tells the writer once, and a later key blanks out none of the stored ones', async () => {
    const stored = JSON.stringify({
      providerKeys: [
        { name: 'OpenAI API Key', key: 'sk-old' },
        { name: 'Anthropic API Key', key: 'sk-ant' },
      ],
      modelKeys: { 'model-7': 'own-key' },
    });
    install(stored);
    const read = vi.spyOn(backend, 'read').mockRejectedValue(new Error('Cannot autolaunch D-Bus without X11'));
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const store = useLocalDataStore();
    const first = await store.loadLocalDataAtStart();
    expect(first?.message).toBe('Cannot autolaunch D-Bus without X11');
    // told once: a second start-up load (a sign-in later) fails quietly
    await expect(store.loadLocalDataAtStart()).resolves.toBeNull();
    expect(keysOf(store)['OpenAI API Key']).toBe('');

    // while the store still fails, a new key is refused and nothing is written
    await expect(store.setApiKey('OpenAI API Key', 'sk-new')).rejects.toThrow('Cannot autolaunch');
    expect(backend.text).toBe(stored);

    // the keyring unlocked later: the key set now is stored, the others stay
    read.mockRestore();
    await store.setApiKey('OpenRouter API Key', 'sk-or');
    const record = parseKeyRecord(backend.text);
    expect(Object.fromEntries(record.providerKeys.map((p) => [p.name, p.key]))).toEqual({
      'OpenAI API Key': 'sk-new',
      'Anthropic API Key': 'sk-ant',
      'OpenRouter API Key': 'sk-or',
    });
    expect(record.modelKeys).toEqual({ 'model-7': 'own-key' });
    log.mockRestore();
  });
});

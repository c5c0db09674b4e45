// The writer's own provider keys on this machine. They live only in the protected key store,
// never in project data, uploaded settings or clear-text local storage.
import { defineStore } from 'pinia';
import { parseKeyPairs, protectedKeyStore, type ProviderKeyPair } from '../services/keyStore';

export interface ApiKeyEntry {
  name: string;
  key: string | null;
  description: string;
}

/** Where older installations kept the keys in clear text; read once and migrated. */
export const LEGACY_KEYS_STORAGE_KEY = 'api-keys';

export const OPENAI_KEY = 'OpenAI API Key';
export const ANTHROPIC_KEY = 'Anthropic API Key';
export const OPENROUTER_KEY = 'OpenRouter API Key';
export const GROQ_KEY = 'Groq API Key';

function initialApiKeys(): ApiKeyEntry[] {
  return [
    { name: OPENAI_KEY, key: '', description: 'OpenAI API Key for GPT models.' },
    { name: ANTHROPIC_KEY, key: '', description: 'Antropic API Key for Claude models.' },
    { name: OPENROUTER_KEY, key: '', description: 'OpenRouter API Key for the other cloud models.' },
  ];
}

const KEYLESS_MODEL_TYPES = new Set(['cloud', 'client-ollama', 'lmstudio']);

/** True for the model types that need no key of the writer. */
export function isKeylessModelType(type: string | null | undefined): boolean {
  return typeof type === 'string' && KEYLESS_MODEL_TYPES.has(type);
}

const ENGINE_KEY_NAMES: Record<string, string> = {
  openai: OPENAI_KEY,
  openRouter: OPENROUTER_KEY,
  anthropic: ANTHROPIC_KEY,
  groq: GROQ_KEY,
};

function hasKey(entry: { key: string | null } | undefined): boolean {
  return typeof entry?.key === 'string' && entry.key !== '';
}

export const useLocalDataStore = defineStore('localData', {
  state: () => ({
    apiKeys: initialApiKeys(),
    /** The last read of the stored keys failed; until one succeeds only keys set since are written. */
    keysUnreadable: false,
    changedKeyNames: [] as string[],
  }),

  actions: {
    getApiKey(name: string): ApiKeyEntry | undefined {
      return this.apiKeys.find((entry) => entry.name === name);
    },

    /** Sets one key (a cleared input gives null) and writes the list, also when no entry matched. */
    setApiKey(name: string, key: string | null): Promise<void> {
      const entry = this.getApiKey(name);
      if (entry) {
        entry.key = key;
        if (!this.changedKeyNames.includes(name)) this.changedKeyNames.push(name);
      }
      return this.saveLocalData();
    },

    /**
     * Writes the provider keys into the protected record; model keys there are kept. While the
     * stored keys could not be read, only the keys set since are written, so the empty entries of
     * the list never blank out keys the store still holds.
     */
    saveLocalData(): Promise<void> {
      // the list as it is now; later changes queue their own writes behind this one
      const pairs: ProviderKeyPair[] = this.apiKeys
        .filter(({ name }) => !this.keysUnreadable || this.changedKeyNames.includes(name))
        .map(({ name, key }) => ({ name, key }));
      return protectedKeyStore().update((record) => {
        record.providerKeys = mergePairs(record.providerKeys, pairs);
      });
    },

    /**
     * The start-up's load, which never stops the start: when the key store cannot be read (no
     * Secret Service, a locked or broken keyring) the application goes on without the keys. Gives
     * the failure the first time in this page's life, so the writer is told once; else null.
     */
    async loadLocalDataAtStart(): Promise<Error | null> {
      try {
        await this.loadLocalData();
        return null;
      } catch (error) {
        console.error('[localData] the API keys could not be read:', error);
        if (keysUnavailableReported) return null;
        keysUnavailableReported = true;
        return error instanceof Error ? error : new Error(String(error));
      }
    },

    /**
     * Reads the stored keys into the list, then moves keys left in clear-text local storage by
     * older installations into the protected store. A store that fails or holds bad data rejects
     * with the keys unchanged; the clear-text entry is removed only once its keys are stored.
     */
    async loadLocalData(): Promise<void> {
      let record;
      try {
        record = await protectedKeyStore().read();
      } catch (error) {
        this.keysUnreadable = true;
        throw error;
      }
      this.keysUnreadable = false;
      this.applyPairs(record.providerKeys, false);

      const legacy = localStorage.getItem(LEGACY_KEYS_STORAGE_KEY);
      if (legacy === null) return;
      let pairs: ProviderKeyPair[];
      try {
        pairs = parseKeyPairs(JSON.parse(legacy));
      } catch (error) {
        // kept as it is, so nothing the writer had is lost
        console.error('[localData] the old key list could not be read:', (error as Error).message);
        return;
      }
      this.applyPairs(pairs, true);
      await this.saveLocalData();
      localStorage.removeItem(LEGACY_KEYS_STORAGE_KEY);
    },

    applyPairs(pairs: ProviderKeyPair[], onlyWhereEmpty: boolean) {
      for (const pair of pairs) {
        const entry = this.getApiKey(pair.name);
        if (!entry) continue;
        if (onlyWhereEmpty && hasKey(entry)) continue;
        entry.key = pair.key;
      }
    },
  },
});

let keysUnavailableReported = false;

/** The stored pairs with the given ones put in by name; pairs of other names stay. */
function mergePairs(stored: ProviderKeyPair[], pairs: ProviderKeyPair[]): ProviderKeyPair[] {
  const out = stored.filter((old) => !pairs.some((pair) => pair.name === old.name));
  return [...pairs, ...out];
}

/** The writer's key entry for a model's inference engine, only when it holds a key; else null. */
export function getApiKeyForEngine(
  modelId: string | null | undefined,
  engine: string | null | undefined,
  apiKeys: ApiKeyEntry[] = useLocalDataStore().apiKeys,
): ApiKeyEntry | null {
  if (!modelId || !engine) return null;
  if (!Object.prototype.hasOwnProperty.call(ENGINE_KEY_NAMES, engine)) return null;
  const entry = apiKeys.find((candidate) => candidate.name === ENGINE_KEY_NAMES[engine]);
  return entry && hasKey(entry) ? entry : null;
}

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
  }),

  actions: {
    getApiKey(name: string): ApiKeyEntry | undefined {
      return this.apiKeys.find((entry) => entry.name === name);
    },

    /** Sets one key (a cleared input gives null) and writes the list, also when no entry matched. */
    setApiKey(name: string, key: string | null): Promise<void> {
      const entry = this.getApiKey(name);
      if (entry) entry.key = key;
      return this.saveLocalData();
    },

    /** Writes the provider keys into the protected record; model keys there are kept. */
    saveLocalData(): Promise<void> {
      // the list as it is now; later changes queue their own writes behind this one
      const pairs: ProviderKeyPair[] = this.apiKeys.map(({ name, key }) => ({ name, key }));
      return protectedKeyStore().update((record) => {
        record.providerKeys = pairs;
      });
    },

    /**
     * Reads the stored keys into the list, then moves keys left in clear-text local storage by
     * older installations into the protected store. A store that fails or holds bad data rejects
     * with the keys unchanged; the clear-text entry is removed only once its keys are stored.
     */
    async loadLocalData(): Promise<void> {
      const record = await protectedKeyStore().read();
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

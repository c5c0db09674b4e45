import type { EngineModel } from '../../lib/prompt/records';

export type ProviderEngine = 'openai' | 'groq' | 'openRouter' | 'anthropic';

/** Base URLs of the providers' public APIs (deployment settings). */
export interface ProviderUrls {
  openAiBaseUrl: string;
  groqBaseUrl: string;
  openRouterBaseUrl: string;
  anthropicBaseUrl?: string;
}

export type EngineChoice =
  | { engine: 'client-openai'; apiKey: string; baseURL?: string }
  | { engine: 'client-anthropic'; apiKey: string; baseURL?: string }
  | { engine: 'cloud' }
  | { engine: 'lmstudio' }
  | { engine: 'client-ollama' }
  | { engine: 'client-dall-e' }
  | { engine: 'automatic1111-sd' };

export interface KeyLookup {
  /** The writer's provider key for that engine, null/empty when none. */
  keyForEngine(modelId: string, engine: string): Promise<string | null | undefined>;
  /** The model's own key from the protected key store. */
  modelKey(modelId: string): Promise<string | null | undefined>;
}

const PROVIDER_ENGINES: ProviderEngine[] = ['openai', 'groq', 'openRouter', 'anthropic'];

function usable(m: EngineModel): boolean {
  return m.enabled === true && m.downloaded === true;
}

/** Picks the engine for a model: a provider key of the writer first, then the model type. */
export async function chooseEngine(
  model: EngineModel | null | undefined,
  keys: KeyLookup,
  urls: ProviderUrls,
): Promise<EngineChoice | null> {
  if (!model) return null;
  const engine = model.args?.inferenceEngine ?? '';
  if (model.type === 'cloud' && usable(model)) {
    if ((PROVIDER_ENGINES as string[]).includes(engine)) {
      const key = await keys.keyForEngine(model.id, engine);
      if (key) {
        switch (engine as ProviderEngine) {
          case 'openai':
            return { engine: 'client-openai', apiKey: key, baseURL: urls.openAiBaseUrl };
          case 'groq':
            return { engine: 'client-openai', apiKey: key, baseURL: urls.groqBaseUrl };
          case 'openRouter':
            return { engine: 'client-openai', apiKey: key, baseURL: urls.openRouterBaseUrl };
          case 'anthropic':
            return { engine: 'client-anthropic', apiKey: key, baseURL: urls.anthropicBaseUrl };
        }
      }
    }
    return { engine: 'cloud' };
  }
  if (model.type === 'lmstudio') return { engine: 'lmstudio' };
  if (!usable(model)) return null;
  switch (model.type) {
    case 'client-openai': {
      const key = (await keys.modelKey(model.id)) ?? '';
      return { engine: 'client-openai', apiKey: key, baseURL: model.args?.url || urls.openAiBaseUrl };
    }
    case 'client-ollama':
    case 'client-dall-e':
    case 'automatic1111-sd':
      return { engine: model.type };
    default:
      return null;
  }
}

/** Names of the key entries the provider engines read. */
export const PROVIDER_KEY_NAMES: Record<ProviderEngine, string> = {
  openai: 'OpenAI API Key',
  openRouter: 'OpenRouter API Key',
  groq: 'Groq API Key',
  anthropic: 'Anthropic API Key',
};

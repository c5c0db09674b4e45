// Deployment settings of the web build. Every value comes from a TOLVANE_* build variable; the
// defaults point at the local stand-ins so that development and tests need no configuration.
// No secret belongs here: the identity API key is a public web key, provider keys live in the
// protected key store.

export interface FirebaseConfig {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
  measurementId: string;
}

export interface TolvaneSettings {
  /** Base URL of the maker's backend; always ends in "/". */
  backendBaseUrl: string;
  /** "host:port" of the identity emulator, or empty to talk to the real identity service. */
  authEmulatorHost: string;
  firebase: FirebaseConfig;
  contentServerBaseUrl: string;
  contentAssetBaseUrl: string;
  openAiBaseUrl: string;
  groqBaseUrl: string;
  openRouterBaseUrl: string;
  anthropicBaseUrl: string;
  imageGeneratorUrl: string;
  ollamaUrl: string;
  lmStudioPort: number;
  /** Addresses of outside pages and services; empty means not configured. */
  featureBoardBaseUrl: string;
  featureBoardKey: string;
  communityChatUrl: string;
  supportEmail: string;
  desktopDownloadUrl: string;
  demoEmbedBaseUrl: string;
  /** The embed addresses of the four tutorial demos, the second tutorial's first. */
  demoEmbedUrls: string[];
  /** Outside pages the model dialogs link to. */
  ollamaLibraryUrl: string;
  lmStudioInfoUrl: string;
  openRouterSiteUrl: string;
  /** Whether the content server takes shared prompts from a sync account (the prompt editor offers sharing). */
  hubSyncEnabled: boolean;
  /** The application's own web site: where relative links that open a new window go in the desktop app. */
  siteBaseUrl: string;
  /** Outside pages the marketplace links to. */
  modelLeaderboardUrl: string;
  ollamaDownloadUrl: string;
}

type Env = Record<string, string | boolean | undefined>;

function text(env: Env, name: string, fallback: string): string {
  const value = env[name];
  return typeof value === 'string' ? value : fallback;
}

/** A list written with commas or white space between its entries. */
function list(value: string): string[] {
  return value.split(/[\s,]+/).filter(Boolean);
}

function withTrailingSlash(url: string): string {
  return url.endsWith('/') ? url : `${url}/`;
}

function emulatorHost(value: string): string {
  const v = value.trim();
  return v === 'off' || v === 'none' ? '' : v;
}

/** Builds the settings from build variables. */
export function resolveSettings(env: Env): TolvaneSettings {
  const resolved: TolvaneSettings = {
    backendBaseUrl: text(env, 'TOLVANE_BACKEND_BASE_URL', 'http://127.0.0.1:5050/'),
    authEmulatorHost: text(env, 'TOLVANE_AUTH_EMULATOR_HOST', '127.0.0.1:9099'),
    firebase: {
      apiKey: text(env, 'TOLVANE_FIREBASE_API_KEY', 'demo-api-key'),
      authDomain: text(env, 'TOLVANE_FIREBASE_AUTH_DOMAIN', 'demo-tolvane.firebaseapp.com'),
      projectId: text(env, 'TOLVANE_FIREBASE_PROJECT_ID', 'demo-tolvane'),
      storageBucket: text(env, 'TOLVANE_FIREBASE_STORAGE_BUCKET', ''),
      messagingSenderId: text(env, 'TOLVANE_FIREBASE_MESSAGING_SENDER_ID', ''),
      appId: text(env, 'TOLVANE_FIREBASE_APP_ID', ''),
      measurementId: text(env, 'TOLVANE_FIREBASE_MEASUREMENT_ID', ''),
    },
    contentServerBaseUrl: text(env, 'TOLVANE_CONTENT_SERVER_BASE_URL', 'http://127.0.0.1:8055'),
    contentAssetBaseUrl: text(env, 'TOLVANE_CONTENT_ASSET_BASE_URL', 'http://127.0.0.1:8055/assets/'),
    openAiBaseUrl: text(env, 'TOLVANE_OPENAI_BASE_URL', 'http://127.0.0.1:5070/openai/v1'),
    groqBaseUrl: text(env, 'TOLVANE_GROQ_BASE_URL', 'http://127.0.0.1:5070/groq/openai/v1'),
    openRouterBaseUrl: text(env, 'TOLVANE_OPENROUTER_BASE_URL', 'http://127.0.0.1:5070/openrouter/api/v1'),
    anthropicBaseUrl: text(env, 'TOLVANE_ANTHROPIC_BASE_URL', 'http://127.0.0.1:5070/anthropic'),
    imageGeneratorUrl: text(env, 'TOLVANE_IMAGE_GENERATOR_URL', 'http://127.0.0.1:5070/sd'),
    ollamaUrl: text(env, 'TOLVANE_OLLAMA_URL', 'http://127.0.0.1:11434'),
    lmStudioPort: Number(text(env, 'TOLVANE_LMSTUDIO_PORT', '1234')) || 1234,
    // the outside pages' stand-ins (stand-ins/pages)
    featureBoardBaseUrl: text(env, 'TOLVANE_FEATURE_BOARD_BASE_URL', 'http://127.0.0.1:5090'),
    featureBoardKey: text(env, 'TOLVANE_FEATURE_BOARD_KEY', '6f1c2a7e-0b4d-4c8e-9a51-3d2f7b9e4c10'),
    communityChatUrl: text(env, 'TOLVANE_COMMUNITY_CHAT_URL', 'http://127.0.0.1:5090/chat/invite'),
    supportEmail: text(env, 'TOLVANE_SUPPORT_EMAIL', 'support@example.com'),
    desktopDownloadUrl: text(env, 'TOLVANE_DESKTOP_DOWNLOAD_URL', ''),
    demoEmbedBaseUrl: text(env, 'TOLVANE_DEMO_EMBED_BASE_URL', ''),
    demoEmbedUrls: list(text(env, 'TOLVANE_DEMO_EMBED_URLS', [2, 3, 4, 5].map((n) => `http://127.0.0.1:5090/demos/${n}`).join(' '))),
    siteBaseUrl: text(env, 'TOLVANE_SITE_BASE_URL', ''),
    modelLeaderboardUrl: text(env, 'TOLVANE_MODEL_LEADERBOARD_URL', 'https://lmarena.ai/leaderboard'),
    ollamaDownloadUrl: text(env, 'TOLVANE_OLLAMA_DOWNLOAD_URL', 'https://ollama.com/download'),
    ollamaLibraryUrl: text(env, 'TOLVANE_OLLAMA_LIBRARY_URL', 'https://ollama.com/library'),
    lmStudioInfoUrl: text(env, 'TOLVANE_LMSTUDIO_INFO_URL', 'https://lmstudio.ai/docs/app/api'),
    openRouterSiteUrl: text(env, 'TOLVANE_OPENROUTER_SITE_URL', 'https://openrouter.ai/models'),
    hubSyncEnabled: text(env, 'TOLVANE_HUB_SYNC', 'on') !== 'off',
  };
  resolved.backendBaseUrl = withTrailingSlash(resolved.backendBaseUrl);
  resolved.authEmulatorHost = emulatorHost(resolved.authEmulatorHost);
  return resolved;
}

export const settings: TolvaneSettings = resolveSettings(import.meta.env as Env);

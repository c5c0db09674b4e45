// Starts every stand-in: on the fixed default ports (`node --import tsx stand-ins/start.ts`, used by make run)
// or on free ports (`--free-ports`, printing a JSON of the addresses). Stops them on SIGINT/SIGTERM.
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startBackend, type Backend } from './backend/index.ts';
import { IDENTITY_PROJECT_ID, startIdentity, type IdentityStandIn } from './identity/index.ts';
import { startContentServer, type ContentServer } from './content/index.ts';
import { startProviders, type Providers } from './providers/index.ts';
import { startOAuth, type OAuthStandIn } from './oauth/index.ts';
import { startOutsidePages, type OutsidePages } from './pages/index.ts';

export const DEFAULT_PORTS = { backend: 5050, identity: 9099, content: 8055, providers: 5070, oauth: 5080, pages: 5090, ollama: 11434, lmStudio: 1234 };
export const IDENTITY_API_KEY = 'demo-api-key';

/** The addresses the web build needs to reach these stand-ins (its defaults name the default ports). */
export interface StandInSettings {
  backendBaseUrl: string;
  authEmulatorHost: string;
  firebase: { apiKey: string; projectId: string; authDomain: string };
  contentServerBaseUrl: string;
  contentAssetBaseUrl: string;
  openAiBaseUrl: string;
  groqBaseUrl: string;
  openRouterBaseUrl: string;
  anthropicBaseUrl: string;
  imageGeneratorUrl: string;
  ollamaUrl: string;
  lmStudioPort: number;
  /** What the desktop shell's Google sign-in is built with (its defaults name the default port). */
  googleOAuth: { clientId: string; authorizationEndpoint: string; tokenEndpoint: string };
  /** The outside pages: feedback board and roadmap, chat invitation, the four tutorial demos. */
  featureBoardBaseUrl: string;
  featureBoardKey: string;
  communityChatUrl: string;
  demoEmbedUrls: string[];
}

export interface StandIns {
  backend: Backend;
  identity: IdentityStandIn;
  providers: Providers;
  content: ContentServer;
  oauth: OAuthStandIn;
  pages: OutsidePages;
  settings: StandInSettings;
  stop(): Promise<void>;
}

export interface StartOptions {
  /** Local model servers refuse unknown origins, as stock ones do (see startProviders). */
  localServerOriginRule?: boolean;
  freePorts?: boolean;
  /** The backend's data folder; a fresh temporary one with free ports, a per-user one otherwise. */
  dataDir?: string;
  /** The identity accounts' folder; in memory only with free ports or null, a per-user one otherwise. */
  identityDataDir?: string | null;
  /** Where the Auth emulator writes its output. */
  identityLog?: string;
}

/** Where `make run` keeps the stand-ins' data between runs. */
function defaultDataDir(part: 'backend' | 'identity'): string {
  const base = process.env.XDG_DATA_HOME || path.join(os.homedir(), '.local', 'share');
  return path.join(base, 'tolvane-stand-ins', part);
}

export async function startStandIns(options: StartOptions = {}): Promise<StandIns> {
  const free = options.freePorts ?? false;
  const port = (name: keyof typeof DEFAULT_PORTS) => (free ? 0 : DEFAULT_PORTS[name]);
  const stops: (() => Promise<void>)[] = [];
  const stopAll = async () => {
    for (const stop of stops.reverse()) await stop().catch((error: unknown) => console.error('[stand-ins] stop failed:', error));
    stops.length = 0;
  };
  try {
    const identity = await startIdentity({
      port: port('identity'),
      logFile: options.identityLog,
      dataDir: options.identityDataDir === undefined ? (free ? undefined : defaultDataDir('identity')) : (options.identityDataDir ?? undefined),
    });
    stops.push(() => identity.stop());
    const backend = await startBackend({
      port: port('backend'),
      dataDir: options.dataDir ?? (free ? undefined : defaultDataDir('backend')),
      identity: { url: identity.url, projectId: identity.projectId, apiKey: IDENTITY_API_KEY },
    });
    stops.push(() => backend.stop());
    const providers = await startProviders({
      port: port('providers'),
      ollamaPort: port('ollama'),
      lmStudioPort: port('lmStudio'),
      originRule: options.localServerOriginRule ?? process.env.TOLVANE_LOCAL_SERVER_ORIGIN_RULE === '1',
    });
    stops.push(() => providers.close());
    // the local model packs it serves name this run's Ollama stand-in
    const content = await startContentServer({ port: port('content'), ollamaUrl: `${providers.ollamaUrl}/` });
    stops.push(() => content.close());
    const oauth = await startOAuth({ port: port('oauth') });
    stops.push(() => oauth.close());
    const pages = await startOutsidePages({ port: port('pages') });
    stops.push(() => pages.close());
    const settings: StandInSettings = {
      backendBaseUrl: backend.url,
      authEmulatorHost: identity.host,
      firebase: { apiKey: IDENTITY_API_KEY, projectId: IDENTITY_PROJECT_ID, authDomain: `${IDENTITY_PROJECT_ID}.firebaseapp.com` },
      contentServerBaseUrl: content.baseUrl,
      contentAssetBaseUrl: content.assetBaseUrl,
      openAiBaseUrl: providers.openAiBaseUrl,
      groqBaseUrl: providers.groqBaseUrl,
      openRouterBaseUrl: providers.openRouterBaseUrl,
      anthropicBaseUrl: providers.anthropicBaseUrl,
      imageGeneratorUrl: providers.sdUrl,
      ollamaUrl: providers.ollamaUrl,
      lmStudioPort: providers.lmStudioPort,
      googleOAuth: { clientId: oauth.clientId, authorizationEndpoint: oauth.authorizationEndpoint, tokenEndpoint: oauth.tokenEndpoint },
      featureBoardBaseUrl: pages.boardBaseUrl,
      featureBoardKey: pages.boardKey,
      communityChatUrl: pages.chatInviteUrl,
      demoEmbedUrls: pages.demoUrls,
    };
    return { backend, identity, providers, content, oauth, pages, settings, stop: stopAll };
  } catch (error) {
    await stopAll();
    throw error;
  }
}

async function main(): Promise<void> {
  const freePorts = process.argv.includes('--free-ports');
  const standIns = await startStandIns({ freePorts });
  if (freePorts) console.log(JSON.stringify(standIns.settings));
  else console.log('[stand-ins] running:', JSON.stringify(standIns.settings, null, 2));
  let stopping = false;
  const stop = () => {
    if (stopping) return;
    stopping = true;
    standIns.stop().then(
      () => process.exit(0),
      () => process.exit(1),
    );
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main().catch((error: unknown) => {
    console.error('[stand-ins] failed to start:', error);
    process.exit(1);
  });
}

// A backend with its own identity stand-in, for the backend's tests.
import http from 'node:http';
import axios, { type AxiosInstance } from 'axios';
import { startIdentity, type IdentityStandIn } from '../identity/index.ts';
import { signUpEmail, signUpGuest, type TestUser } from '../lib/identityClient.ts';
import { startBackend, type Backend, type BackendOptions } from './index.ts';

export interface TestBackend {
  identity: IdentityStandIn;
  backend: Backend;
  /** axios bound to the backend's base URL, never throwing on a status. */
  api: AxiosInstance;
  guest(): Promise<TestUser>;
  emailUser(): Promise<TestUser>;
  /** Headers of a user call: the bare token, as the web app sends it. */
  headers(user: TestUser): Record<string, string>;
  restartBackend(options?: Partial<BackendOptions>): Promise<void>;
  stop(): Promise<void>;
}

let emailCount = 0;

export async function startTestBackend(options: Partial<BackendOptions> = {}): Promise<TestBackend> {
  const identity = await startIdentity();
  const link = { url: identity.url, projectId: identity.projectId, apiKey: 'demo-api-key' };
  let backend = await startBackend({ ...options, identity: link });
  const test: TestBackend = {
    identity,
    backend,
    // no kept-alive sockets: a restarted backend must not meet the old server's connections
    api: axios.create({ baseURL: backend.url, validateStatus: () => true, httpAgent: new http.Agent({ keepAlive: false }) }),
    guest: () => signUpGuest(identity.url),
    emailUser: () => signUpEmail(identity.url, `writer${++emailCount}-${Date.now()}@example.com`, 'Secret123'),
    headers: (user) => ({ Accept: 'text/plain', 'Content-Type': 'application/json', Authorization: user.idToken }),
    async restartBackend(more = {}) {
      const dataDir = backend.dataDir;
      const port = backend.port;
      await backend.stop();
      backend = await startBackend({ dataDir, port, ...options, ...more, identity: link });
      test.backend = backend;
    },
    async stop() {
      await backend.stop();
      await identity.stop();
    },
  };
  return test;
}

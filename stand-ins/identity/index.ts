// The identity stand-in: the Firebase Auth emulator from firebase-tools, with a small proxy in front
// that adds what the emulator lacks (the password policy the SDK's validatePassword reads) and turns
// on the e-mail privacy setting, so a wrong password answers auth/invalid-credential.
import { spawn, type ChildProcess } from 'node:child_process';
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { applyCors, closeServer, delay, freePort, listenLoopback, sendJson, readBody } from '../lib/http.ts';

export const IDENTITY_PROJECT_ID = 'demo-tolvane';

/** The identity project's policy, as the identity service's v2 passwordPolicy resource answers it. */
export const PASSWORD_POLICY = {
  customStrengthOptions: {
    minPasswordLength: 8,
    maxPasswordLength: 4096,
    containsLowercaseCharacter: true,
    containsUppercaseCharacter: true,
    containsNumericCharacter: true,
  },
  allowedNonAlphanumericCharacters: [...'^$*.[]{}()?"!@#%&/\\,><\':;|_~`=+-'],
  enforcementState: 'ENFORCE',
  forceUpgradeOnSignin: false,
  schemaVersion: 1,
};

export interface IdentityOptions {
  /** Port of the proxy the clients talk to; 0 picks a free one. */
  port?: number;
  /** Port of the emulator behind the proxy; a free one when absent. */
  emulatorPort?: number;
  projectId?: string;
  /** Emulator output goes here when set (it is noisy). */
  logFile?: string;
  /** Accounts are read from and, on stop, written to this folder; in memory only when absent. */
  dataDir?: string;
}

export interface IdentityStandIn {
  /** "127.0.0.1:<port>", what connectAuthEmulator and the backend use. */
  host: string;
  url: string;
  emulatorUrl: string;
  projectId: string;
  /** The verification and reset codes the emulator "sent". */
  oobCodes(): Promise<OobCode[]>;
  /** Removes every account. */
  reset(): Promise<void>;
  stop(): Promise<void>;
}

export interface OobCode {
  email: string;
  oobCode: string;
  oobLink: string;
  requestType: string;
}

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const firebaseCli = path.join(repoRoot, 'node_modules/firebase-tools/lib/bin/firebase.js');

export async function startIdentity(options: IdentityOptions = {}): Promise<IdentityStandIn> {
  // An emulator that ends while it starts has most often lost one of its free ports to another
  // process between our look-up and its own bind: new ports on the next try.
  for (let attempt = 1; ; attempt++) {
    try {
      return await startIdentityOnce(options);
    } catch (error) {
      const exited = error instanceof Error && error.message.startsWith('Auth emulator exited');
      if (!exited || attempt >= 3) throw error;
    }
  }
}

async function startIdentityOnce(options: IdentityOptions): Promise<IdentityStandIn> {
  const projectId = options.projectId ?? IDENTITY_PROJECT_ID;
  const emulatorPort = options.emulatorPort ?? (await freePort());
  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-identity-'));
  // the hub and logging ports of the emulator suite are fixed by default; free ones avoid clashes
  const config = {
    emulators: {
      auth: { host: '127.0.0.1', port: emulatorPort },
      hub: { host: '127.0.0.1', port: await freePort() },
      logging: { host: '127.0.0.1', port: await freePort() },
      ui: { enabled: false },
      singleProjectMode: true,
    },
  };
  fs.writeFileSync(path.join(workDir, 'firebase.json'), JSON.stringify(config, null, 2));
  const emulatorUrl = `http://127.0.0.1:${emulatorPort}`;

  const keep: string[] = [];
  if (options.dataDir) {
    fs.mkdirSync(options.dataDir, { recursive: true });
    keep.push('--import', options.dataDir, '--export-on-exit', options.dataDir);
  }
  const log = options.logFile ? fs.createWriteStream(options.logFile, { flags: 'a' }) : null;
  const child = spawn(
    process.execPath,
    [firebaseCli, 'emulators:start', '--only', 'auth', '--project', projectId, '--config', path.join(workDir, 'firebase.json'), ...keep],
    {
      cwd: workDir,
      // CI=1 stops the CLI from fetching its message of the day; its settings stay in the work folder,
      // and so does the suite's hub locator file, which would otherwise be shared by parallel emulators
      env: { ...process.env, CI: '1', XDG_CONFIG_HOME: path.join(workDir, 'config'), HOME: workDir, TMPDIR: workDir },
      stdio: ['ignore', 'pipe', 'pipe'],
    },
  );
  // the CLI says so only after the accounts are imported; the HTTP endpoint answers earlier
  const announced = new Promise<void>((resolve) => {
    let seen = '';
    child.stdout?.on('data', (chunk: Buffer) => {
      log?.write(chunk);
      if (seen !== 'done') {
        seen = (seen + chunk.toString()).slice(-4096);
        if (seen.includes('All emulators ready')) {
          seen = 'done';
          resolve();
        }
      }
    });
  });
  child.stderr?.on('data', (chunk: Buffer) => log?.write(chunk));
  const exited = new Promise<number | null>((resolve) => child.once('exit', (code) => resolve(code)));
  // if this process ends without stop(), the emulator must not outlive it
  const killOnExit = () => child.kill('SIGKILL');
  process.once('exit', killOnExit);
  void exited.then(() => process.off('exit', killOnExit));

  try {
    await waitForEmulator(emulatorUrl, child, announced);
    await emulatorCall(emulatorUrl, 'PATCH', `/emulator/v1/projects/${projectId}/config`, {
      emailPrivacyConfig: { enableImprovedEmailPrivacy: true },
    });
  } catch (error) {
    await stopChild(child, exited);
    throw error;
  }

  const proxy = http.createServer((req, res) => {
    forward(req, res).catch((error: unknown) => {
      if (!res.headersSent) sendJson(res, 502, { error: { message: String(error) } });
      else res.destroy();
    });
  });

  async function forward(req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
    if (applyCors(req, res)) return;
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    if (url.pathname === '/identitytoolkit.googleapis.com/v2/passwordPolicy' && req.method === 'GET') {
      sendJson(res, 200, PASSWORD_POLICY);
      return;
    }
    const body = await readBody(req);
    const headers = { ...req.headers };
    for (const name of ['host', 'connection', 'keep-alive', 'content-length', 'transfer-encoding']) delete headers[name];
    const answer = await fetch(emulatorUrl + (req.url ?? '/'), {
      method: req.method,
      headers: headers as Record<string, string>,
      body: body.length ? new Uint8Array(body) : undefined,
    });
    const outHeaders: Record<string, string> = {};
    answer.headers.forEach((value, name) => {
      // CORS is ours (applyCors above); length and encoding change with fetch's decoding
      if (!/^(access-control-|content-length|content-encoding|transfer-encoding|connection|vary)/i.test(name)) {
        outHeaders[name] = value;
      }
    });
    const bytes = Buffer.from(await answer.arrayBuffer());
    res.writeHead(answer.status, outHeaders);
    res.end(bytes);
  }

  let port: number;
  try {
    port = await listenLoopback(proxy, options.port ?? 0);
  } catch (error) {
    await stopChild(child, exited);
    throw error;
  }
  const host = `127.0.0.1:${port}`;

  return {
    host,
    url: `http://${host}`,
    emulatorUrl,
    projectId,
    async oobCodes() {
      const answer = (await emulatorCall(emulatorUrl, 'GET', `/emulator/v1/projects/${projectId}/oobCodes`)) as {
        oobCodes?: OobCode[];
      };
      return answer.oobCodes ?? [];
    },
    async reset() {
      await emulatorCall(emulatorUrl, 'DELETE', `/emulator/v1/projects/${projectId}/accounts`);
    },
    async stop() {
      await closeServer(proxy);
      await stopChild(child, exited);
      log?.end();
      fs.rmSync(workDir, { recursive: true, force: true });
    },
  };
}

async function waitForEmulator(url: string, child: ChildProcess, announced: Promise<void>): Promise<void> {
  const deadline = Date.now() + 60_000;
  let ready = false;
  void announced.then(() => (ready = true));
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`Auth emulator exited with code ${child.exitCode}`);
    try {
      const answer = await fetch(url + '/');
      if (answer.ok) {
        const body = (await answer.json()) as { authEmulator?: { ready?: boolean } };
        if (body.authEmulator?.ready && ready) return;
      }
    } catch {
      // not listening yet
    }
    await delay(200);
  }
  throw new Error('Auth emulator did not start within 60 s');
}

/** Calls the emulator's own REST interface with its admin credential ("owner"). */
export async function emulatorCall(baseUrl: string, method: string, urlPath: string, body?: unknown): Promise<unknown> {
  const answer = await fetch(baseUrl + urlPath, {
    method,
    headers: { Authorization: 'Bearer owner', 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  if (!answer.ok) throw new Error(`Auth emulator ${method} ${urlPath}: ${answer.status} ${text}`);
  return text ? JSON.parse(text) : {};
}

async function stopChild(child: ChildProcess, exited: Promise<number | null>): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  // the emulator writes its accounts out before it exits when it keeps them
  const timer = setTimeout(() => child.kill('SIGKILL'), 20_000);
  await exited;
  clearTimeout(timer);
}

// Starts the real shell under WebKitWebDriver and talks W3C WebDriver to it.
// Each session gets its own per-user folders unless the caller passes a home to share (restarts).
import { spawn } from 'node:child_process';
import { appendFileSync, mkdtempSync, readFileSync, readdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

export const buildDir = resolve(process.env.TOLVANE_BUILD_DIR ?? 'build/shell');
export const shellBinary = join(buildDir, 'tolvane');

export function freePort() {
  return new Promise((res, rej) => {
    const server = createServer();
    server.unref();
    server.on('error', rej);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => res(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, check, { timeout = 20000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(interval);
  }
}

// A folder that stands for the user's home: data, config and cache folders under it.
export function makeHome() {
  return mkdtempSync(join(tmpdir(), 'tolvane-desktop-'));
}

export function homeEnv(home) {
  return {
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_STATE_HOME: join(home, '.local/state'),
  };
}

function childPids(pid) {
  const out = [];
  const taskDir = `/proc/${pid}/task`;
  if (!existsSync(taskDir)) return out;
  for (const tid of readdirSync(taskDir)) {
    try {
      const text = readFileSync(`${taskDir}/${tid}/children`, 'utf8').trim();
      if (text) out.push(...text.split(/\s+/).map(Number));
    } catch {
      // the task ended meanwhile
    }
  }
  return out;
}

function descendants(pid) {
  const children = childPids(pid);
  return [...children, ...children.flatMap(descendants)];
}

function isRunning(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/\) [ZX] /.test(stat);
  } catch {
    return false;
  }
}

export class ShellSession {
  constructor(driver, port, sessionId, home) {
    this.driver = driver;
    this.port = port;
    this.sessionId = sessionId;
    this.home = home;
    this.shellPid = childPids(driver.pid).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === shellBinary;
      } catch {
        return false;
      }
    });
  }

  async command(method, path, body) {
    const res = await fetch(`http://127.0.0.1:${this.port}/session/${this.sessionId}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  // Runs a function body in the page; its return value comes back.
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  // Runs a script that ends the window a moment later. On a busy machine the window may be gone
  // before the driver answers, so the answer is not awaited as a success: whether the shell ends
  // is what counts (waitForExit).
  async executeBeforeExit(script) {
    await this.execute(script).catch(() => undefined);
  }

  // Runs an async function body in the page: `return await ...` works.
  executeAsync(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error: String(error) }));`;
    return this.command('POST', '/execute/async', { script, args }).then((r) => {
      if (!r.ok) throw new Error(`page script failed: ${r.error}`);
      return r.value;
    });
  }

  // Resolves when the shell process has ended.
  async waitForExit(timeout = 15000) {
    if (!this.shellPid) throw new Error('the shell process was not found');
    await waitFor('the shell to exit', () => !isRunning(this.shellPid), { timeout });
  }

  shellRunning() {
    return this.shellPid !== undefined && isRunning(this.shellPid);
  }

  async close() {
    // WebKit's helper processes outlive the window a little, still writing its storage in the home
    const processes = this.shellPid ? [this.shellPid, ...descendants(this.shellPid)] : [];
    try {
      await fetch(`http://127.0.0.1:${this.port}/session/${this.sessionId}`, { method: 'DELETE' });
    } catch {
      // the shell may already be gone
    }
    if (this.shellPid && isRunning(this.shellPid)) process.kill(this.shellPid, 'SIGTERM');
    this.driver.kill('SIGTERM');
    await new Promise((r) => (this.driver.exitCode !== null ? r() : this.driver.once('exit', r)));
    // the runner shows the errors of a failed file's shells
    if (process.env.TOLVANE_DESKTOP_LOG) appendFileSync(process.env.TOLVANE_DESKTOP_LOG, this.log?.join('') ?? '');
    await waitFor('the shell and its helper processes to end', () => !processes.some(isRunning), { timeout: 30000 });
  }
}

// Starts WebKitWebDriver, which starts the shell; waits for the start page to have loaded.
export async function startShell({ home = makeHome(), env = {} } = {}) {
  if (!existsSync(shellBinary)) throw new Error(`no shell at ${shellBinary}: run make build-shell`);
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: { ...process.env, ...homeEnv(home), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const log = [];
  const keep = (chunk) => {
    log.push(chunk.toString());
    if (process.env.TOLVANE_DESKTOP_VERBOSE) process.stderr.write(chunk);
  };
  driver.stdout.on('data', keep);
  driver.stderr.on('data', keep);
  await waitFor('WebKitWebDriver', async () => (await fetch(`http://127.0.0.1:${port}/status`)).ok, { timeout: 10000 });
  const res = await fetch(`http://127.0.0.1:${port}/session`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: shellBinary, args: [] } } },
    }),
  });
  const json = await res.json();
  if (!res.ok) {
    driver.kill('SIGTERM');
    throw new Error(`no session: ${JSON.stringify(json.value)}\n${log.join('')}`);
  }
  const session = new ShellSession(driver, port, json.value.sessionId, home);
  session.log = log;
  // a page script (a 100 MB write, a sign-in) may take minutes on a loaded machine
  await session.command('POST', '/timeouts', { script: 120000 });
  await waitFor('the start page', () => session.execute('return document.readyState === "complete";'));
  return session;
}

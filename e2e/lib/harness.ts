// The browser end-to-end harness: the stand-ins on their default ports, the production bundle on a
// fixed loopback port, and Chromium pages on it. The production bundle knows only the default
// addresses, so this runs inside the private network namespace that `npm run test:e2e` makes.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { startStandIns, type StandInSettings, type StandIns } from '../../stand-ins/start.ts';
import { bundleDir } from './bundle.ts';
import { launchChromium, type LaunchedBrowser } from './browser.ts';
import { ControlClient } from './control.ts';
import { serveStatic, type StaticServer } from './staticServer.ts';

export interface AppPage {
  page: Page;
  /** Console lines of the page, as "type: text". */
  console: string[];
  /** Uncaught page errors. */
  errors: string[];
  /** Waits until a console line containing the text appears. */
  waitForConsole(text: string, timeoutMs?: number): Promise<string>;
}

export interface Harness {
  standIns: StandIns;
  settings: StandInSettings;
  /** The bundle's address, ending in "/". */
  appUrl: string;
  appOrigin: string;
  backend: ControlClient;
  /** The content server's control: scripted answers and the log of its reads. */
  content: ControlClient;
  /** A browser with a fresh profile (another device); closed by stop(). */
  openBrowser(): Promise<LaunchedBrowser>;
  /** Opens the app in a new page of the given browser (default: the harness's first browser). */
  openApp(options?: { browser?: LaunchedBrowser; hash?: string }): Promise<AppPage>;
  stop(): Promise<void>;
}

/** Where the bundle is served: a fixed address, so the browser's storage is keyed the same every run. */
export const APP_PORT = 4173;

const running = new Set<Harness>();

/**
 * Drops the answers a failed test scripted and never had asked for, which the next test (or the
 * failed test's own second try) would otherwise be given.
 */
export async function forgetScriptedAnswers(): Promise<void> {
  await Promise.all([...running].flatMap((harness) => [harness.backend.unscript(), harness.content.unscript()]));
}

export async function startHarness(): Promise<Harness> {
  if (process.env.TOLVANE_E2E_NETNS !== '1' && process.env.TOLVANE_E2E_NETNS !== 'none') {
    throw new Error('The browser tests use the stand-ins\' fixed ports: run them with `npm run test:e2e`, which gives them a network namespace of their own.');
  }
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-e2e-backend-'));
  const standIns = await startStandIns({ dataDir, identityDataDir: null });
  let app: StaticServer | undefined;
  let harness: Harness | undefined;
  const browsers: LaunchedBrowser[] = [];
  const stop = async () => {
    if (harness) running.delete(harness);
    for (const browser of browsers.splice(0)) await browser.close().catch(() => undefined);
    await app?.stop();
    await standIns.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  };
  try {
    app = await serveStatic(bundleDir, APP_PORT);
    const openBrowser = async () => {
      const browser = await launchChromium();
      browsers.push(browser);
      return browser;
    };
    const openApp = async (options: { browser?: LaunchedBrowser; hash?: string } = {}): Promise<AppPage> => {
      const browser = options.browser ?? browsers[0] ?? (await openBrowser());
      const page = await browser.context.newPage();
      const lines: string[] = [];
      const errors: string[] = [];
      const waiters: { text: string; resolve: (line: string) => void }[] = [];
      page.on('console', (message) => {
        const line = `${message.type()}: ${message.text()}`;
        lines.push(line);
        for (const waiter of waiters.filter((w) => line.includes(w.text))) {
          waiters.splice(waiters.indexOf(waiter), 1);
          waiter.resolve(line);
        }
      });
      page.on('pageerror', (error) => errors.push(String(error)));
      await page.goto(app!.url + (options.hash ? `#${options.hash.replace(/^#/, '')}` : ''));
      return {
        page,
        console: lines,
        errors,
        waitForConsole(text, timeoutMs = 15_000) {
          const seen = lines.find((line) => line.includes(text));
          if (seen) return Promise.resolve(seen);
          return new Promise((resolve, reject) => {
            const waiter = { text, resolve };
            waiters.push(waiter);
            setTimeout(() => {
              const index = waiters.indexOf(waiter);
              if (index >= 0) {
                waiters.splice(index, 1);
                reject(new Error(`No console line with "${text}" within ${timeoutMs} ms`));
              }
            }, timeoutMs);
          });
        },
      };
    };
    harness = {
      standIns,
      settings: standIns.settings,
      appUrl: app.url,
      appOrigin: app.origin,
      backend: new ControlClient(standIns.backend.url),
      content: new ControlClient(standIns.content.baseUrl),
      openBrowser,
      openApp,
      stop,
    };
    running.add(harness);
    return harness;
  } catch (error) {
    await stop();
    throw error;
  }
}

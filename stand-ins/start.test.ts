// The one start command: every stand-in answers at the printed addresses, and SIGTERM stops them all.
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { StandInSettings } from './start.ts';

const root = fileURLToPath(new URL('..', import.meta.url));

async function reachable(url: string): Promise<boolean> {
  try {
    await fetch(url, { signal: AbortSignal.timeout(2000) });
    return true;
  } catch {
    return false;
  }
}

describe('stand-ins start command', () => {
  it('prints the free addresses, answers on each, and stops on SIGTERM', async () => {
    const child = spawn(process.execPath, ['--import', 'tsx', 'stand-ins/start.ts', '--free-ports'], { cwd: root, stdio: ['ignore', 'pipe', 'inherit'] });
    const exited = new Promise<number | null>((resolve) => child.once('exit', resolve));
    let out = '';
    const settings = await new Promise<StandInSettings>((resolve, reject) => {
      child.stdout.on('data', (chunk: Buffer) => {
        out += chunk.toString();
        const line = out.split('\n').find((l) => l.startsWith('{'));
        if (line && out.includes('\n')) resolve(JSON.parse(line) as StandInSettings);
      });
      child.once('exit', (code) => reject(new Error(`exited early with ${code}`)));
    });
    const addresses = [
      `${settings.backendBaseUrl}Model/OpenRouterModels?name=&take=1`,
      `http://${settings.authEmulatorHost}/`,
      `${settings.contentServerBaseUrl}/items/News`,
      `${settings.openAiBaseUrl}/models`,
      `${settings.ollamaUrl}/api/tags`,
      `http://127.0.0.1:${settings.lmStudioPort}/v1/models`,
      settings.googleOAuth.authorizationEndpoint,
      settings.communityChatUrl,
    ];
    for (const url of addresses) expect(await reachable(url), url).toBe(true);

    child.kill('SIGTERM');
    expect(await exited).toBe(0);
    for (const url of addresses) expect(await reachable(url), url).toBe(false);
  }, 90_000);
});

// Provider keys in a plain browser: kept encrypted in IndexedDB under a key the page cannot read
// out, found again after a restart, and moved out of the old clear-text local storage entry.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';

async function localKeys(page: Page, action: 'load' | { set: [string, string] }) {
  await page.waitForSelector('#q-app > *', { timeout: 30_000 });
  return page.evaluate(async (act) => {
    const store = window.__TOLVANE_TEST__!.useLocalDataStore();
    if (act === 'load') await store.loadLocalData();
    else await store.setApiKey(act.set[0], act.set[1]);
    return Object.fromEntries(store.apiKeys.map((k) => [k.name, k.key]));
  }, action);
}

/** Everything the page keeps in local storage and in the key vault, as text. */
async function storedText(page: Page) {
  return page.evaluate(async () => {
    const local = JSON.stringify({ ...localStorage });
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const open = indexedDB.open('tolvane-protected-keys');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const entries = await new Promise<unknown[]>((resolve) => {
      const all = db.transaction('vault').objectStore('vault').getAll();
      all.onsuccess = () => resolve(all.result);
    });
    const key = entries.find((e) => e instanceof CryptoKey) as CryptoKey;
    const record = entries.find((e) => !(e instanceof CryptoKey)) as { data: ArrayBuffer };
    const exportable = await crypto.subtle.exportKey('raw', key).then(() => true, () => false);
    return { local, ciphertext: new TextDecoder('latin1').decode(record.data), exportable };
  });
}

describe('provider keys in the browser', () => {
  let harness: Harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    await harness?.stop();
  });

  it('a key set in one start is found in the next, and never stored in clear text', async () => {
    const browser = await harness.openBrowser();
    const first = await harness.openApp({ browser });
    expect(await localKeys(first.page, { set: ['OpenAI API Key', 'sk-e2e-secret-1'] })).toMatchObject({ 'OpenAI API Key': 'sk-e2e-secret-1' });
    const stored = await storedText(first.page);
    expect(stored.exportable).toBe(false);
    expect(stored.local).not.toContain('sk-e2e-secret-1');
    expect(stored.ciphertext).not.toContain('sk-e2e-secret-1');
    await first.page.close();

    const second = await harness.openApp({ browser });
    expect(await localKeys(second.page, 'load')).toEqual({
      'OpenAI API Key': 'sk-e2e-secret-1',
      'Anthropic API Key': '',
      'OpenRouter API Key': '',
    });
  });

  it('the old clear-text entry is moved into the vault and removed', async () => {
    const browser = await harness.openBrowser();
    const { page } = await harness.openApp({ browser });
    await page.waitForSelector('#q-app > *', { timeout: 30_000 });
    await page.evaluate(() =>
      localStorage.setItem('api-keys', JSON.stringify([{ name: 'Anthropic API Key', key: 'ak-old-2' }])),
    );
    expect(await localKeys(page, 'load')).toMatchObject({ 'Anthropic API Key': 'ak-old-2' });
    const stored = await storedText(page);
    expect(stored.local).not.toContain('ak-old-2');
    expect(await page.evaluate(() => localStorage.getItem('api-keys'))).toBeNull();

    await page.reload();
    expect(await localKeys(page, 'load')).toMatchObject({ 'Anthropic API Key': 'ak-old-2' });
  });
});

// Provider keys in a plain browser: kept encrypted in IndexedDB under a key the page cannot read
// out, found again after a restart, and moved out of the old clear-text local storage entry.
// The app takes up its keys when a writer signs in.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { startHarness, type Harness } from '../lib/harness.ts';
import { newWriter, notification, signIn } from '../lib/writer.ts';

/** What the page keeps: local storage as text, and the key vault opened with its own stored key. */
async function stored(page: Page) {
  return page.evaluate(async () => {
    const local = JSON.stringify({ ...localStorage });
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const open = indexedDB.open('tolvane-protected-keys');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const get = (id: string) =>
      new Promise<unknown>((resolve) => {
        const read = db.transaction('vault').objectStore('vault').get(id);
        read.onsuccess = () => resolve(read.result);
      });
    const key = (await get('record-key')) as CryptoKey | undefined;
    const record = (await get('record')) as { iv: Uint8Array<ArrayBuffer>; data: ArrayBuffer } | undefined;
    db.close();
    if (!key || !record) return { local, ciphertext: null, plain: null, exportable: null };
    const exportable = await crypto.subtle.exportKey('raw', key).then(() => true, () => false);
    const plain = new TextDecoder().decode(await crypto.subtle.decrypt({ name: 'AES-GCM', iv: record.iv }, key, record.data));
    return { local, ciphertext: new TextDecoder('latin1').decode(record.data), plain, exportable };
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

  it('the old clear-text entry is moved into the vault, never kept in clear text, and kept there across a restart', async () => {
    const browser = await harness.openBrowser();
    const writer = await newWriter(harness);
    const first = await harness.openApp({ browser });
    await first.page.getByRole('button', { name: 'Login' }).waitFor({ timeout: 60_000 });
    await first.page.evaluate(() =>
      localStorage.setItem('api-keys', JSON.stringify([{ name: 'Anthropic API Key', key: 'ak-old-2' }, { name: 'OpenAI API Key', key: 'sk-e2e-secret-1' }])),
    );
    await first.page.reload();
    await signIn(first.page, writer);

    await expect.poll(async () => (await stored(first.page)).plain ?? '').toContain('ak-old-2');
    const moved = await stored(first.page);
    expect(moved.plain).toContain('sk-e2e-secret-1');
    expect(moved.exportable).toBe(false);
    for (const secret of ['ak-old-2', 'sk-e2e-secret-1']) {
      expect(moved.local).not.toContain(secret);
      expect(moved.ciphertext).not.toContain(secret);
    }
    expect(await first.page.evaluate(() => localStorage.getItem('api-keys'))).toBeNull();
    await first.page.close();

    // the next start reads the vault as it is and writes nothing back in clear text
    const second = await harness.openApp({ browser });
    await notification(second.page, `Logged in as ${writer.email}`).waitFor({ timeout: 30_000 });
    const again = await stored(second.page);
    expect(again.plain).toContain('ak-old-2');
    expect(again.plain).toContain('sk-e2e-secret-1');
    expect(again.local).not.toContain('ak-old-2');
    expect(await second.page.evaluate(() => localStorage.getItem('api-keys'))).toBeNull();
  });
});

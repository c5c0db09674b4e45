import { beforeEach, describe, expect, it } from 'vitest';
import { IDBFactory } from 'fake-indexeddb';
import { createBrowserKeyVault, VAULT_DB } from './keyStoreBrowser';
import { KeyRecordError } from './keyStoreRecord';

function rawEntries(factory: IDBFactory): Promise<Map<string, unknown>> {
  return new Promise((resolve, reject) => {
    const open = factory.open(VAULT_DB);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const store = open.result.transaction('vault').objectStore('vault');
      const entries = new Map<string, unknown>();
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) return resolve(entries);
        entries.set(String(c.key), c.value);
        c.continue();
      };
    };
  });
}

describe('browser key vault', () => {
  let factory: IDBFactory;
  beforeEach(() => {
    factory = new IDBFactory();
  });

  it('reads nothing before the first write', async () => {
    expect(await createBrowserKeyVault(factory).read()).toBeNull();
  });

  it('gives back what was written, also to a later page with a fresh vault object', async () => {
    await createBrowserKeyVault(factory).write('{"secret":"sk-live-123"}');
    expect(await createBrowserKeyVault(factory).read()).toBe('{"secret":"sk-live-123"}');
  });

  it('keeps only ciphertext, under a key that cannot be read out', async () => {
    const vault = createBrowserKeyVault(factory);
    await vault.write('sk-live-123');
    await vault.write('sk-live-456');
    const entries = await rawEntries(factory);
    const key = entries.get('record-key') as CryptoKey;
    expect(key.extractable).toBe(false);
    await expect(crypto.subtle.exportKey('raw', key)).rejects.toThrow();
    const stored = entries.get('record') as { data: ArrayBuffer };
    const bytes = new TextDecoder('latin1').decode(new Uint8Array(stored.data));
    expect(bytes).not.toContain('sk-live');
  });

  it('reports a record that does not decrypt as bad data', async () => {
    const vault = createBrowserKeyVault(factory);
    await vault.write('text');
    await new Promise<void>((resolve, reject) => {
      const open = factory.open(VAULT_DB);
      open.onsuccess = () => {
        const tx = open.result.transaction('vault', 'readwrite');
        tx.objectStore('vault').put({ iv: new Uint8Array(12), data: new Uint8Array([1, 2, 3]).buffer }, 'record');
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error);
      };
    });
    await expect(vault.read()).rejects.toThrow(KeyRecordError);
  });
});

// The key store of a plain browser: the record is encrypted with AES-GCM under a key that the
// browser generates once and keeps non-extractable in IndexedDB, beside the ciphertext. Script can
// use the key but never read it out, and nothing is kept in clear text.
import { KeyRecordError, type ProtectedTextStore } from './keyStoreRecord';

export const VAULT_DB = 'tolvane-protected-keys';
const VAULT_STORE = 'vault';
const KEY_ENTRY = 'record-key';
const RECORD_ENTRY = 'record';

interface StoredCiphertext {
  iv: Uint8Array<ArrayBuffer>;
  data: ArrayBuffer;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

function openVault(factory: IDBFactory): Promise<IDBDatabase> {
  const open = factory.open(VAULT_DB, 1);
  open.onupgradeneeded = () => open.result.createObjectStore(VAULT_STORE);
  return request(open);
}

async function getEntry<T>(db: IDBDatabase, id: string): Promise<T | undefined> {
  return request(db.transaction(VAULT_STORE, 'readonly').objectStore(VAULT_STORE).get(id)) as Promise<T | undefined>;
}

function putEntry(db: IDBDatabase, id: string, value: unknown, onlyIfAbsent = false): Promise<unknown> {
  const store = db.transaction(VAULT_STORE, 'readwrite').objectStore(VAULT_STORE);
  return request(onlyIfAbsent ? store.add(value, id) : store.put(value, id));
}

async function recordKey(db: IDBDatabase, subtle: SubtleCrypto): Promise<CryptoKey> {
  const existing = await getEntry<CryptoKey>(db, KEY_ENTRY);
  if (existing) return existing;
  const key = await subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  try {
    await putEntry(db, KEY_ENTRY, key, true);
    return key;
  } catch {
    // another tab made the key first: use that one
    const other = await getEntry<CryptoKey>(db, KEY_ENTRY);
    if (!other) throw new Error('the key store could not keep its key');
    return other;
  }
}

export function createBrowserKeyVault(
  factory: IDBFactory = globalThis.indexedDB,
  subtle: SubtleCrypto = globalThis.crypto.subtle,
): ProtectedTextStore {
  let db: Promise<IDBDatabase> | null = null;
  const vault = () => (db ??= openVault(factory));

  return {
    async read() {
      const database = await vault();
      const stored = await getEntry<StoredCiphertext>(database, RECORD_ENTRY);
      if (!stored) return null;
      const key = await getEntry<CryptoKey>(database, KEY_ENTRY);
      if (!key) throw new KeyRecordError('the stored keys cannot be decrypted: their key is missing');
      let plain: ArrayBuffer;
      try {
        plain = await subtle.decrypt({ name: 'AES-GCM', iv: stored.iv }, key, stored.data);
      } catch {
        throw new KeyRecordError('the stored keys cannot be decrypted');
      }
      return new TextDecoder().decode(plain);
    },
    async write(text: string) {
      const database = await vault();
      const key = await recordKey(database, subtle);
      const iv = crypto.getRandomValues(new Uint8Array(12));
      const data = await subtle.encrypt({ name: 'AES-GCM', iv }, key, new TextEncoder().encode(text));
      await putEntry(database, RECORD_ENTRY, { iv, data } satisfies StoredCiphertext);
    },
  };
}

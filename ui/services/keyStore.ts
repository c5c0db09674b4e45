// The protected per-user key store: one structured record with the writer's provider keys and
// each model's own key by model id. Every change is a read-merge-write, and the changes run one
// after another in the order they were asked for, so no change overwrites another.
import { readProtectedKeys, runsInDesktopApp, writeProtectedKeys } from './shell';
import { createBrowserKeyVault } from './keyStoreBrowser';
import {
  KeyRecordError,
  parseKeyRecord,
  serializeKeyRecord,
  type KeyRecord,
  type ProtectedTextStore,
} from './keyStoreRecord';

export * from './keyStoreRecord';

export class ProtectedKeyStore {
  private tail: Promise<unknown> = Promise.resolve();

  constructor(private readonly backend: ProtectedTextStore) {}

  private enqueue<T>(work: () => Promise<T>): Promise<T> {
    const run = this.tail.then(work, work);
    // a failed step must not stop the ones queued after it
    this.tail = run.catch(() => undefined);
    return run;
  }

  /** The current record; rejects when the store fails or holds bad data. */
  read(): Promise<KeyRecord> {
    return this.enqueue(async () => parseKeyRecord(await this.backend.read()));
  }

  /**
   * Reads the record, lets change edit it and writes it back, after every change asked for
   * before. A failing store, or stored data that cannot be read, rejects and writes nothing: an
   * empty record written over it would lose every key in it, the models' own keys too.
   */
  update(change: (record: KeyRecord) => void): Promise<void> {
    return this.enqueue(async () => {
      let record: KeyRecord;
      try {
        record = parseKeyRecord(await this.backend.read());
      } catch (error) {
        if (!(error instanceof KeyRecordError)) throw error;
        throw new KeyRecordError(`${error.message}; they are kept as they are and nothing was written`);
      }
      change(record);
      await this.backend.write(serializeKeyRecord(record));
    });
  }
}

const shellTextStore: ProtectedTextStore = {
  read: readProtectedKeys,
  write: writeProtectedKeys,
};

let sharedStore: ProtectedKeyStore | null = null;

/** The page's key store: the shell's on the desktop, the encrypted browser vault elsewhere. */
export function protectedKeyStore(): ProtectedKeyStore {
  if (!sharedStore) {
    sharedStore = new ProtectedKeyStore(runsInDesktopApp() ? shellTextStore : createBrowserKeyVault());
  }
  return sharedStore;
}

/** Replaces the page's key store (unit tests). */
export function useProtectedKeyStore(store: ProtectedKeyStore | null): void {
  sharedStore = store;
}

/** A model's own key, or null when it has none. */
export async function getModelKey(modelId: string): Promise<string | null> {
  const record = await protectedKeyStore().read();
  return Object.prototype.hasOwnProperty.call(record.modelKeys, modelId) ? record.modelKeys[modelId] : null;
}

/** Stores a model's own key; an empty key removes it. */
export function setModelKey(modelId: string, key: string | null | undefined): Promise<void> {
  return protectedKeyStore().update((record) => {
    if (key) record.modelKeys[modelId] = key;
    else delete record.modelKeys[modelId];
  });
}

export function removeModelKey(modelId: string): Promise<void> {
  return setModelKey(modelId, null);
}

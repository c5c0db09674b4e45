// The stored form of the protected key record, and the checks made when it is read back.

export interface ProviderKeyPair {
  name: string;
  key: string | null;
}

export interface KeyRecord {
  providerKeys: ProviderKeyPair[];
  modelKeys: Record<string, string>;
}

/** Where the record's text is kept: the shell's credential store, or the browser vault. */
export interface ProtectedTextStore {
  read(): Promise<string | null>;
  write(text: string): Promise<void>;
}

export class KeyRecordError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'KeyRecordError';
  }
}

export function emptyKeyRecord(): KeyRecord {
  return { providerKeys: [], modelKeys: {} };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The {name, key} pairs of a stored list; entries of another shape are bad data. */
export function parseKeyPairs(value: unknown): ProviderKeyPair[] {
  if (!Array.isArray(value)) throw new KeyRecordError('stored provider keys are not a list');
  return value.map((item) => {
    if (!isObject(item) || typeof item.name !== 'string') {
      throw new KeyRecordError('a stored provider key has no name');
    }
    const key = item.key;
    if (key !== null && key !== undefined && typeof key !== 'string') {
      throw new KeyRecordError(`the stored key "${item.name}" is not text`);
    }
    return { name: item.name, key: key ?? null };
  });
}

/**
 * Reads the stored text. Nothing stored gives an empty record; a bare list of pairs (the form of
 * older installations) gives its provider keys; anything else that does not fit is bad data.
 */
export function parseKeyRecord(text: string | null): KeyRecord {
  if (text === null || text === '') return emptyKeyRecord();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new KeyRecordError('the stored keys are not JSON');
  }
  if (Array.isArray(value)) return { providerKeys: parseKeyPairs(value), modelKeys: {} };
  if (!isObject(value)) throw new KeyRecordError('the stored keys are not a record');
  const modelKeys: Record<string, string> = {};
  if (value.modelKeys !== undefined) {
    if (!isObject(value.modelKeys)) throw new KeyRecordError('stored model keys are not a map');
    for (const [id, key] of Object.entries(value.modelKeys)) {
      if (typeof key !== 'string') throw new KeyRecordError(`the stored key of model "${id}" is not text`);
      modelKeys[id] = key;
    }
  }
  const providerKeys = value.providerKeys === undefined ? [] : parseKeyPairs(value.providerKeys);
  return { providerKeys, modelKeys };
}

export function serializeKeyRecord(record: KeyRecord): string {
  return JSON.stringify({ providerKeys: record.providerKeys, modelKeys: record.modelKeys });
}

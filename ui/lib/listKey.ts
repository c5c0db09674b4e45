// The key of a record in a rendered list: its own id, or else an identity that stays with the
// record itself, so that removing one hands its open editor, reply box or expansion to no other.
import { toRaw } from 'vue';

const identities = new WeakMap<object, string>();
let last = 0;

export function listKey(record: unknown): string {
  if (typeof record !== 'object' || record === null) return String(record);
  const own = (record as { id?: unknown }).id;
  if (typeof own === 'string' && own !== '') return own;
  const raw = toRaw(record);
  let key = identities.get(raw);
  if (key === undefined) {
    last += 1;
    key = `record-${last}`;
    identities.set(raw, key);
  }
  return key;
}

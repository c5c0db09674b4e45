// The item query of the content server's REST interface: `filter` (JSON text, or the bracket form
// filter[field][_op]=value), `search`, `sort`, `limit` and `fields`, applied to a collection's items.
import { HttpError } from '../lib/http.ts';

export type Item = Record<string, unknown>;

export interface ItemQuery {
  filter?: unknown;
  search?: string;
  sort: string[];
  /** -1: all items. */
  limit: number;
  fields: string[];
}

const defaultLimit = 100;

export class QueryError extends HttpError {
  constructor(message: string) {
    super(400, message);
  }
}

/** Turns filter[a][b][0][c]=x pairs into the nested object they stand for. */
function fromBrackets(params: URLSearchParams, root: string): unknown {
  let result: unknown;
  for (const [name, value] of params) {
    if (!name.startsWith(`${root}[`)) continue;
    const keys = [...name.slice(root.length).matchAll(/\[([^\]]*)\]/g)].map((m) => m[1]);
    if (keys.length === 0) continue;
    result ??= /^\d+$/.test(keys[0]) ? [] : {};
    let node = result as Record<string, unknown>;
    keys.forEach((key, index) => {
      if (index === keys.length - 1) {
        node[key] = value;
        return;
      }
      node[key] ??= /^\d+$/.test(keys[index + 1]) ? [] : {};
      node = node[key] as Record<string, unknown>;
    });
  }
  return result;
}

export function parseQuery(params: URLSearchParams): ItemQuery {
  let filter: unknown = fromBrackets(params, 'filter');
  const filterText = params.get('filter');
  if (filterText !== null) {
    try {
      filter = JSON.parse(filterText);
    } catch {
      throw new QueryError('Invalid query. Invalid JSON for filter object.');
    }
  }
  const limitText = params.get('limit');
  const limit = limitText === null ? defaultLimit : Number(limitText);
  if (!Number.isInteger(limit) || limit < -1) throw new QueryError('Invalid query. "limit" must be a number.');
  const list = (name: string) =>
    (params.get(name) ?? '')
      .split(',')
      .map((part) => part.trim())
      .filter(Boolean);
  return { filter, search: params.get('search') ?? undefined, sort: list('sort'), limit, fields: list('fields') };
}

/** Values from a query string arrive as text; compare them the way the field's own type would. */
function coerce(expected: unknown, sample: unknown): unknown {
  if (typeof expected !== 'string') return expected;
  if (typeof sample === 'number' && expected.trim() !== '' && !Number.isNaN(Number(expected))) return Number(expected);
  if (typeof sample === 'boolean' && (expected === 'true' || expected === 'false')) return expected === 'true';
  return expected;
}

function listOf(value: unknown): unknown[] {
  if (Array.isArray(value)) return value;
  if (typeof value === 'string') return value.split(',');
  return [value];
}

function equal(value: unknown, expected: unknown): boolean {
  return value === coerce(expected, value);
}

function contains(value: unknown, expected: unknown, ignoreCase: boolean): boolean {
  if (Array.isArray(value)) return value.some((entry) => equal(entry, expected));
  if (typeof value !== 'string' || typeof expected !== 'string') return false;
  return ignoreCase ? value.toLowerCase().includes(expected.toLowerCase()) : value.includes(expected);
}

function compare(value: unknown, expected: unknown): number | null {
  const other = coerce(expected, value);
  if (typeof value === 'number' && typeof other === 'number') return value - other;
  if (typeof value === 'string' && typeof other === 'string') return value < other ? -1 : value > other ? 1 : 0;
  return null;
}

function ordered(value: unknown, expected: unknown, test: (difference: number) => boolean): boolean {
  const difference = compare(value, expected);
  return difference !== null && test(difference);
}

function isEmpty(value: unknown): boolean {
  return value === null || value === undefined || value === '' || (Array.isArray(value) && value.length === 0);
}

function truthy(flag: unknown): boolean {
  return flag === true || flag === 'true' || flag === 1 || flag === '1' || flag === '';
}

const operators: Record<string, (value: unknown, operand: unknown) => boolean> = {
  _eq: equal,
  _neq: (v, o) => !equal(v, o),
  _in: (v, o) => listOf(o).some((entry) => equal(v, entry)),
  _nin: (v, o) => !listOf(o).some((entry) => equal(v, entry)),
  _null: (v, o) => (v === null || v === undefined) === truthy(o),
  _nnull: (v, o) => (v !== null && v !== undefined) === truthy(o),
  _empty: (v, o) => isEmpty(v) === truthy(o),
  _nempty: (v, o) => !isEmpty(v) === truthy(o),
  _contains: (v, o) => contains(v, o, false),
  _ncontains: (v, o) => !contains(v, o, false),
  _icontains: (v, o) => contains(v, o, true),
  _starts_with: (v, o) => typeof v === 'string' && typeof o === 'string' && v.startsWith(o),
  _ends_with: (v, o) => typeof v === 'string' && typeof o === 'string' && v.endsWith(o),
  _gt: (v, o) => ordered(v, o, (d) => d > 0),
  _gte: (v, o) => ordered(v, o, (d) => d >= 0),
  _lt: (v, o) => ordered(v, o, (d) => d < 0),
  _lte: (v, o) => ordered(v, o, (d) => d <= 0),
};

export function matches(item: Item, filter: unknown): boolean {
  if (filter === undefined || filter === null) return true;
  if (typeof filter !== 'object' || Array.isArray(filter)) throw new QueryError('Invalid query. Filter must be an object.');
  return Object.entries(filter as Record<string, unknown>).every(([key, condition]) => {
    if (key === '_and' || key === '_or') {
      const parts = listOf(condition);
      return key === '_and' ? parts.every((part) => matches(item, part)) : parts.some((part) => matches(item, part));
    }
    if (condition === null || typeof condition !== 'object' || Array.isArray(condition)) {
      throw new QueryError(`Invalid query. Field "${key}" needs an operator such as "_eq".`);
    }
    return Object.entries(condition as Record<string, unknown>).every(([op, operand]) => {
      const test = operators[op];
      if (test) return test(item[key], operand);
      if (op.startsWith('_')) throw new QueryError(`Invalid query. Operator "${op}" is not supported.`);
      // A nested field of a JSON value: {"data": {"meta": {...}}}.
      const nested = item[key];
      return nested !== null && typeof nested === 'object' && matches(nested as Item, { [op]: operand });
    });
  });
}

function searchable(item: Item, text: string): boolean {
  const needle = text.toLowerCase();
  return Object.values(item).some((value) => (typeof value === 'string' && value.toLowerCase().includes(needle)) || (typeof value === 'number' && String(value) === text));
}

function byKeys(keys: string[]) {
  return (a: Item, b: Item): number => {
    for (const key of keys) {
      const descending = key.startsWith('-');
      const field = descending ? key.slice(1) : key;
      const x = a[field];
      const y = b[field];
      if (x === y) continue;
      // Items without a value come last, as in an ascending sort of the database.
      if (x === null || x === undefined) return 1;
      if (y === null || y === undefined) return -1;
      const order = x < y ? -1 : 1;
      return descending ? -order : order;
    }
    return 0;
  };
}

export function project(item: Item, fields: string[]): Item {
  if (fields.length === 0 || fields.includes('*')) return item;
  const picked: Item = {};
  for (const field of fields) {
    const top = field.split('.')[0];
    if (top in item) picked[top] = item[top];
  }
  return picked;
}

export function runQuery(items: Item[], query: ItemQuery): Item[] {
  let found = items.filter((item) => matches(item, query.filter));
  if (query.search) found = found.filter((item) => searchable(item, query.search as string));
  // Without a sort the server answers in its own (primary key) order.
  found = [...found].sort(byKeys(query.sort.length ? query.sort : ['id']));
  if (query.limit !== -1) found = found.slice(0, query.limit);
  return found.map((item) => project(item, query.fields));
}

/** The top-level fields a filter names, `_and`/`_or` gone through. */
function filterFields(filter: unknown, into: Set<string>): Set<string> {
  if (filter === null || typeof filter !== 'object') return into;
  for (const [key, condition] of Object.entries(filter as Record<string, unknown>)) {
    if (key === '_and' || key === '_or') for (const part of listOf(condition)) filterFields(part, into);
    else into.add(key);
  }
  return into;
}

/**
 * Checks the fields a query names against the collection's own, as the server does before it
 * runs a query: a filter on a field the collection lacks is refused (QueryError); a sort on one
 * gets past the check, so the unknown sort field is answered for the caller to fail on.
 */
export function checkFields(query: ItemQuery, known: Set<string>, collection: string): string | null {
  for (const field of filterFields(query.filter, new Set())) {
    if (!known.has(field)) {
      throw new QueryError(`Invalid query. You don't have permission to access field "${field}" in collection "${collection}" or it does not exist. Queried in filter.`);
    }
  }
  return query.sort.map((key) => key.replace(/^-/, '')).find((field) => !known.has(field)) ?? null;
}

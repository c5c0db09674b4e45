import type { ProjectVariable } from './records';

/** Values of placeholders by name (without "$"), computed only when a placeholder occurs. */
export class PlaceholderValues {
  private readonly producers = new Map<string, () => string>();
  private readonly cache = new Map<string, string>();

  /** The first definition of a name wins, so earlier kinds take precedence over later ones. */
  define(name: string, produce: () => string): this {
    if (name && !this.producers.has(name)) this.producers.set(name, produce);
    return this;
  }

  has(name: string): boolean {
    return this.producers.has(name);
  }

  names(): string[] {
    return [...this.producers.keys()];
  }

  value(name: string): string {
    let v = this.cache.get(name);
    if (v === undefined) {
      v = this.producers.get(name)?.() ?? '';
      this.cache.set(name, v);
    }
    return v;
  }
}

export interface SubstituteOptions {
  /** Handles "$textAround(a)(b)"; when absent those placeholders stay as written. */
  textAround?: (before: number, after: number) => string;
}

const TEXT_AROUND = /\$textAround\((\d+)\)\((\d+)\)/y;

/**
 * Replaces every placeholder in one pass: the longest name matches first, and inserted text is
 * never scanned again, so a selection that contains "$text" reaches the model as written.
 * Names are compared as plain text, never turned into a pattern.
 */
export function substitutePlaceholders(
  text: string,
  values: PlaceholderValues,
  options: SubstituteOptions = {},
): string {
  if (!text || !text.includes('$')) return text;
  const names = values.names().sort((a, b) => b.length - a.length);
  let out = '';
  let from = 0;
  for (let at = text.indexOf('$'); at >= 0; at = text.indexOf('$', from)) {
    out += text.slice(from, at);
    // "$textAround(a)(b)" comes first so that "$text" never takes its start.
    TEXT_AROUND.lastIndex = at;
    const around = TEXT_AROUND.exec(text);
    if (around) {
      out += options.textAround ? options.textAround(parseInt(around[1], 10), parseInt(around[2], 10)) : around[0];
      from = at + around[0].length;
      continue;
    }
    const name = names.find((n) => text.startsWith(n, at + 1));
    if (name === undefined) {
      out += '$';
      from = at + 1;
    } else {
      out += values.value(name);
      from = at + 1 + name.length;
    }
  }
  return out + text.slice(from);
}

const VARIABLE_REF = /\$([A-Za-z][A-Za-z0-9_]*)/g;

const isEmpty = (v: unknown) => v === null || v === undefined || v === '';

/** One level of "$name" references inside a variable's value. */
export function substituteVariables(text: unknown, variables: ProjectVariable[]): unknown {
  if (typeof text !== 'string' || text === '') return text;
  return text.replace(VARIABLE_REF, (match, name: string) => {
    const v = variables.find((x) => x.title === name);
    if (!v) return match;
    return isEmpty(v.value) ? '' : String(v.value);
  });
}

export function resolveVariable(title: string, variables: ProjectVariable[]): string | null {
  const v = variables.find((x) => x.title === title);
  if (!v) return null;
  if (isEmpty(v.value)) return '';
  return substituteVariables(String(v.value), variables) as string;
}

export function variableText(v: ProjectVariable, variables: ProjectVariable[]): string {
  return isEmpty(v.value) ? '' : (substituteVariables(String(v.value), variables) as string);
}

export function isEmptyValue(v: unknown): boolean {
  return isEmpty(v);
}

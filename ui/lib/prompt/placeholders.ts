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

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

export interface SubstituteOptions {
  /** Handles "$textAround(a)(b)"; when absent those placeholders stay as written. */
  textAround?: (before: number, after: number) => string;
}

/**
 * Replaces every placeholder in one pass: the longest name matches first, and inserted text is
 * never scanned again, so a selection that contains "$text" reaches the model as written.
 */
export function substitutePlaceholders(
  text: string,
  values: PlaceholderValues,
  options: SubstituteOptions = {},
): string {
  if (!text || !text.includes('$')) return text;
  const names = values.names().sort((a, b) => b.length - a.length);
  // "$textAround(a)(b)" comes first so that "$text" never takes its start.
  const alternatives = ['textAround\\((\\d+)\\)\\((\\d+)\\)', ...names.map(escapeRe)];
  const re = new RegExp('\\$(?:' + alternatives.join('|') + ')', 'g');
  return text.replace(re, (match: string, a?: string, b?: string) => {
    if (a !== undefined && b !== undefined) {
      return options.textAround ? options.textAround(parseInt(a, 10), parseInt(b, 10)) : match;
    }
    return values.value(match.slice(1));
  });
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

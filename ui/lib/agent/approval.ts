// Which tool calls of the chat agent wait for the writer's approval.
import type { ToolApprovalSettings } from '../types';

/** Tools that only read; every other tool asks first unless the writer said otherwise. */
export const READ_ONLY_TOOLS: ReadonlySet<string> = new Set([
  'readFile',
  'search',
  'listProjectFiles',
  'getCurrentDocument',
  'getAvailableAIPrompts',
  'getAllContextTypes',
]);

export function needsApproval(settings: ToolApprovalSettings | null | undefined, toolName: string): boolean {
  const own = settings?.[toolName];
  if (typeof own === 'boolean') return own;
  return !READ_ONLY_TOOLS.has(toolName);
}

const UNSAFE_KEYS = new Set(['__proto__', 'constructor', 'prototype']);

/** Saved choices over the defaults, key by key; values that are not true or false are ignored. */
export function mergeToolApprovalSettings(defaults: ToolApprovalSettings, saved: unknown): ToolApprovalSettings {
  const merged: ToolApprovalSettings = { ...defaults };
  if (!saved || typeof saved !== 'object' || Array.isArray(saved)) return merged;
  for (const [name, value] of Object.entries(saved as Record<string, unknown>)) {
    if (typeof value === 'boolean' && !UNSAFE_KEYS.has(name)) merged[name] = value;
  }
  return merged;
}

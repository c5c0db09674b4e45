// The layout store for modules that must load without a window. The store pulls in Quasar, so it
// is not imported here: it is looked up in the active Pinia, where the app's frame created it.
import { getActivePinia } from 'pinia';
import type { useLayoutStore } from '../../stores/layout';

export type LayoutStore = ReturnType<typeof useLayoutStore>;

export function activeLayoutStore(): LayoutStore | null {
  // Pinia's map of the stores made so far is not in its published types
  const pinia = getActivePinia() as unknown as { _s?: Map<string, unknown> } | undefined;
  return (pinia?._s?.get('layout') as LayoutStore | undefined) ?? null;
}

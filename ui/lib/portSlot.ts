// What a store takes from the rest of the application (other stores, dialogs, the tour) is a
// typed port declared beside the store and filled once at start by the composition root
// (ui/boot/composition.ts), as the notifier is. A store's test installs a plain object instead.

export interface PortSlot<T> {
  install(ports: T): void;
  get(): T;
}

export function portSlot<T>(owner: string): PortSlot<T> {
  let installed: T | null = null;
  return {
    install(ports) {
      installed = ports;
    },
    get() {
      if (installed === null) throw new Error(`[${owner}] The store's ports are not installed (ui/boot/composition.ts installs them at start)`);
      return installed;
    },
  };
}

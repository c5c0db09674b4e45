// What the store "layout" takes from the views: the guided tour. The composition root
// (ui/boot/composition.ts) fills this at start; kept apart from the store, which loads Quasar.
import { portSlot } from '../lib/portSlot';

export interface LayoutPorts {
  /** Starts the tour of this code; `onDone` runs when it ends. Rejects when the tour cannot load. */
  startTour(code: string, onDone?: () => void): Promise<void>;
}

export const layoutPorts = portSlot<LayoutPorts>('Layout');

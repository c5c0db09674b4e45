// Unit and component tests in a window get the notifier on the Quasar module the test sees, so
// a test that installs or records Quasar's Notify and Dialog sees what stores and services raise.
import { beforeEach } from 'vitest';
import { installNotifier, type InstalledPack } from '../services/notifier';

// jsdom lays nothing out and has no element scrolling; the tree's virtual scroll scrolls its panel
if (typeof window !== 'undefined' && !Element.prototype.scrollTo) {
  Element.prototype.scrollTo = function scrollTo(this: Element, ...args: unknown[]) {
    const to = (typeof args[0] === 'object' ? args[0] : { left: args[0], top: args[1] }) as ScrollToOptions;
    if (to?.top !== undefined) this.scrollTop = to.top;
    if (to?.left !== undefined) this.scrollLeft = to.left;
  };
}

// CodeMirror measures text through ranges in an animation frame, which may come after a test ended
if (typeof window !== 'undefined' && !Range.prototype.getClientRects) {
  Range.prototype.getClientRects = () => ({ length: 0, item: () => null, [Symbol.iterator]: [][Symbol.iterator] }) as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
}

if (typeof window !== 'undefined') {
  const { Notify, Dialog } = await import('quasar');
  installNotifier({ Notify, Dialog } as unknown as InstalledPack);
}

// Stores in a window get their ports as the app's start gives them. Installed before each test,
// after the test file's imports and its own set-up, so that its mocks and the settings it stubs
// are what the ports and services reach.
if (typeof window !== 'undefined') {
  // the root brings every store: its first import may take long on a busy machine
  beforeEach(async () => {
    const { installStorePorts } = await import('../boot/composition');
    installStorePorts();
  }, 120_000);
}

// Unit and component tests in a window get the notifier on the Quasar module the test sees, so
// a test that installs or records Quasar's Notify and Dialog sees what stores and services raise.
import { beforeAll } from 'vitest';
import { installNotifier, type InstalledPack } from '../services/notifier';

if (typeof window !== 'undefined') {
  const { Notify, Dialog } = await import('quasar');
  installNotifier({ Notify, Dialog } as unknown as InstalledPack);
}

// Stores in a window get their ports as the app's start gives them; installed after the test
// file's imports, so that its mocks are what the ports reach.
if (typeof window !== 'undefined') {
  // the root brings every store: its first import may take long on a busy machine
  beforeAll(async () => {
    const { installStorePorts } = await import('../boot/composition');
    installStorePorts();
  }, 120_000);
}

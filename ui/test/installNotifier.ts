// Unit and component tests in a window get the notifier on the Quasar module the test sees, so
// a test that installs or records Quasar's Notify and Dialog sees what stores and services raise.
import { installNotifier, type InstalledPack } from '../services/notifier';

if (typeof window !== 'undefined') {
  const { Notify, Dialog } = await import('quasar');
  installNotifier({ Notify, Dialog } as unknown as InstalledPack);
}

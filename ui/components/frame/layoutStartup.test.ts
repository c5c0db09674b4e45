// @vitest-environment jsdom
// The start-up sequence of both layouts for a signed-in writer, with the outside answered here.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';

const login = vi.hoisted(() => ({ fails: false }));
// what the notifications said
const said = vi.hoisted(() => [] as string[]);
vi.mock('quasar', async (original) => ({
  ...(await original<typeof import('quasar')>()),
  Notify: { create: (options: { message?: string }) => void said.push(String(options.message)) },
}));
vi.mock('../../services/identity', async (original) => ({
  ...(await original<typeof import('../../services/identity')>()),
  identityAuth: () => null,
  waitForCurrentUser: async () => ({ uid: 'u1', email: 'w@example.com', emailVerified: true, isAnonymous: false, getIdToken: async () => 'token' }),
}));
vi.mock('../../services/backend', async (original) => ({
  ...(await original<typeof import('../../services/backend')>()),
  // the real call shows "Login verification failed." and re-throws; here only the throw matters
  apiOnLogin: vi.fn(async () => {
    if (login.fails) throw new Error('Login verification failed.');
    return {};
  }),
}));

import { useLayoutStore } from '../../stores/layout';
import { useLocalDataStore } from '../../stores/localData';
import { startLayout } from './layoutLifecycle';
import type { InstalledPack } from '../../services/notifier';

beforeEach(() => {
  setActivePinia(createPinia());
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  login.fails = false;
  said.splice(0);
});

/** The start-up's modules afresh: it loads once per page life. */
async function freshPage() {
  vi.resetModules();
  const pinia = await import('pinia');
  pinia.setActivePinia(pinia.createPinia());
  const { Notify, Dialog } = await import('quasar');
  (await import('../../services/notifier')).installNotifier({ Notify, Dialog } as unknown as InstalledPack);
  (await import('../../boot/composition')).installStorePorts();
  return {
    ...(await import('./layoutLifecycle')),
    ...(await import('./keysUnavailable')),
    layout: (await import('../../stores/layout')).useLayoutStore(),
    localData: (await import('../../stores/localData')).useLocalDataStore(),
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('start-up of a signed-in writer', () => {
  it('ends at a failed login report: no project selection, no greeting', async () => {
    login.fails = true;
    const layout = useLayoutStore();
    vi.spyOn(useLocalDataStore(), 'loadLocalDataAtStart').mockResolvedValue(null as never);
    const loadUser = vi.spyOn(layout, 'loadUserData').mockResolvedValue(undefined as never);
    const startup = startLayout({ mobile: false });
    await vi.waitFor(() => expect(console.error).toHaveBeenCalledWith('[Layout] Start-up failed:', expect.any(Error)));
    await new Promise((r) => setTimeout(r, 20));
    expect(layout.projectSelectionDialogOpen).toBe(false);
    expect(loadUser).not.toHaveBeenCalled();
    expect(layout.loadingDialogOpen).toBe(false);
    startup.dispose();
  });

  it.each([
    { keys: null, last: 'record' },
    { keys: null, last: 'models' },
    { keys: new Error('no secret service'), last: 'record' },
  ])(
    'comes up with its keys, its record and the models: the loading shows until the last answered ($last), then the greeting',
    async ({ keys, last }) => {
      const { startLayout, KEYS_UNAVAILABLE_MESSAGE, layout, localData } = await freshPage();
      vi.mocked(console.error).mockClear();
      const answers = { keys: deferred<Error | null>(), record: deferred<null>(), models: deferred<void>() };
      const loadKeys = vi.spyOn(localData, 'loadLocalDataAtStart').mockReturnValue(answers.keys.promise);
      const loadUser = vi.spyOn(layout, 'loadUserData').mockReturnValue(answers.record.promise);
      const loadModels = vi.spyOn(layout, 'loadModelData').mockReturnValue(answers.models.promise);
      const startup = startLayout({ mobile: false });
      await vi.waitFor(() => expect(loadKeys).toHaveBeenCalledTimes(1));
      expect(layout.loadingDialogOpen).toBe(true);
      answers.keys.resolve(keys);
      await vi.waitFor(() => expect(loadUser).toHaveBeenCalledTimes(1));
      await vi.waitFor(() => expect(loadModels).toHaveBeenCalledTimes(1));
      if (keys) expect(said).toContain(KEYS_UNAVAILABLE_MESSAGE);
      answers[last === 'record' ? 'models' : 'record'].resolve(undefined as never);
      await new Promise((r) => setTimeout(r, 20));
      expect(layout.loadingDialogOpen).toBe(true);
      expect(said).not.toContain('Logged in as w@example.com');
      answers[last as 'record' | 'models'].resolve(undefined as never);
      await vi.waitFor(() => expect(said).toContain('Logged in as w@example.com'));
      expect(layout.loadingDialogOpen).toBe(false);
      expect(console.error).not.toHaveBeenCalled();
      startup.dispose();
    },
  );
});

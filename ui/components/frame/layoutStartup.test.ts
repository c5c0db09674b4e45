// @vitest-environment jsdom
// The start-up sequence of both layouts for a signed-in writer, with the outside answered here.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';

const login = vi.hoisted(() => ({ fails: false }));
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

beforeEach(() => {
  setActivePinia(createPinia());
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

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
});

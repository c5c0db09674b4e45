import { beforeEach, expect, it, vi } from 'vitest';

const hooks = vi.hoisted(() => ({ signOut: vi.fn(), auth: {} as object | null }));
vi.mock('firebase/auth', () => ({ signOut: hooks.signOut }));
vi.mock('../../services/identity', () => ({ identityAuth: () => hooks.auth }));

const { page, signOutAndReload } = await import('./signOut');
const reload = vi.spyOn(page, 'reload').mockImplementation(() => undefined);

beforeEach(() => {
  reload.mockClear();
  hooks.signOut.mockReset();
  hooks.auth = {};
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

it.each([
  ['the sign-out succeeds', () => hooks.signOut.mockResolvedValue(undefined)],
  ['the sign-out fails', () => hooks.signOut.mockRejectedValue(new Error('storage is locked'))],
  ['there is no identity service', () => (hooks.auth = null)],
])('reloads the page when %s', async (_label, arrange) => {
  arrange();
  await signOutAndReload();
  expect(reload).toHaveBeenCalledTimes(1);
});

it('signs out before it reloads', async () => {
  const order: string[] = [];
  hooks.signOut.mockImplementation(async () => void order.push('signOut'));
  reload.mockImplementation(() => void order.push('reload'));
  await signOutAndReload();
  expect(order).toEqual(['signOut', 'reload']);
});

// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { awaitStoredSignIn } from '../services/signInKnown';
import { routes } from './routes';

vi.mock('../layouts/MainLayout.vue', () => ({ default: { name: 'MainLayout' } }));
vi.mock('../layouts/MobileLayout.vue', () => ({ default: { name: 'MobileLayout' } }));

const loadLayout = () => (routes[0].component as () => Promise<{ default: { name: string } }>)();
const tick = () => new Promise((r) => setTimeout(r, 10));

describe('the layout of the start route', () => {
  it.each([
    ['restored or found missing', (settle: { ok: () => void }) => settle.ok()],
    ['failed to restore', (settle: { fail: () => void }) => settle.fail()],
  ])('comes once the stored sign-in is known (%s)', async (_how, end) => {
    const settle = { ok: () => {}, fail: () => {} };
    awaitStoredSignIn(
      new Promise<void>((resolve, reject) => {
        settle.ok = resolve;
        settle.fail = () => reject(new Error('storage unavailable'));
      }),
    );
    let layout: string | null = null;
    const loading = loadLayout().then((module) => (layout = module.default.name));
    await tick();
    expect(layout).toBeNull();
    end(settle);
    await loading;
    expect(layout).toBe('MainLayout');
  });
});

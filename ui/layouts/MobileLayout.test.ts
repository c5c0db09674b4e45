// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import MobileLayout from './MobileLayout.vue';

// the identity service: nobody at mount, then the stored sign-in is restored
const identity = vi.hoisted(() => ({
  currentUser: null as { uid: string; email: string | null; isAnonymous: boolean } | null,
  listeners: [] as ((user: unknown) => void)[],
  restore(user: { uid: string; email: string | null; isAnonymous: boolean } | null) {
    identity.currentUser = user;
    for (const listener of identity.listeners) listener(user);
  },
}));
vi.mock('../services/identity', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../services/identity')>()),
  identityAuth: () => ({
    get currentUser() {
      return identity.currentUser;
    },
    onAuthStateChanged: (next: (user: unknown) => void) => {
      identity.listeners.push(next);
      next(identity.currentUser);
      return () => identity.listeners.splice(identity.listeners.indexOf(next), 1);
    },
  }),
}));
vi.mock('../components/frame/layoutLifecycle', () => ({ startLayout: () => ({ dispose() {} }) }));

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  identity.currentUser = null;
  identity.listeners = [];
  pinia = createPinia();
  setActivePinia(pinia);
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.unstubAllGlobals();
});

async function menuEntries(): Promise<string[]> {
  await wrapper!.find('.q-header .q-btn:last-child').trigger('click');
  await flushPromises();
  return [...document.querySelectorAll('.q-menu .q-item')].map((item) => item.textContent?.trim() ?? '');
}

describe('the narrow layout\'s menu', () => {
  it.each([
    ['a user who signed in after the menu was first opened', { uid: 'u1', email: 'ann@example.test', isAnonymous: false }, 'Sign out'],
    ['a guest', { uid: 'g1', email: null, isAnonymous: true }, 'Login'],
    ['nobody', null, 'Login'],
  ])('offers %s the right way out', async (_name, user, entry) => {
    wrapper = mount(MobileLayout, {
      attachTo: document.body,
      global: {
        plugins: [Quasar, pinia],
        stubs: { DialogsHost: true, LeftMenuComponent: true, LeftPanelButtons: true, RightPanelFrame: true, RouterView: true },
      },
    });
    await flushPromises();
    expect(await menuEntries()).toEqual(['Projects', 'Login']);
    (document.querySelector('.q-menu .q-item') as HTMLElement).click();
    await vi.waitFor(() => expect(document.querySelector('.q-menu')).toBeNull());

    identity.restore(user);
    await flushPromises();
    expect(await menuEntries()).toEqual(['Projects', entry]);
  });
});

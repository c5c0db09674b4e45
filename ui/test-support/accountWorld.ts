// Shared set-up of the account dialog tests: the Auth emulator and the backend stand-in, a real
// identity client bound to them, the component pack, and lookups in the rendered page.
import { vi, type MockInstance } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, Notify, Quasar } from 'quasar';
import { nextTick, type Component } from 'vue';
import { deleteApp, initializeApp, type FirebaseApp } from 'firebase/app';
import { connectAuthEmulator, getAuth, signOut, type Auth } from 'firebase/auth';
import type { TestBackend } from '../../stand-ins/backend/testBackend';
import { emulatorCall } from '../../stand-ins/identity/index';

export interface World {
  t: TestBackend;
  auth: Auth;
  pinia: Pinia;
  notify: MockInstance;
  wrapper: VueWrapper | null;
}

let appCount = 0;
let app: FirebaseApp | null = null;

export async function startWorld(): Promise<World> {
  const { startTestBackend } = await import('../../stand-ins/backend/testBackend');
  const t = await startTestBackend();
  // the backend client reads its base URL when first imported
  vi.stubEnv('TOLVANE_BACKEND_BASE_URL', t.backend.url);
  return { t, auth: null as unknown as Auth, pinia: null as unknown as Pinia, notify: null as unknown as MockInstance, wrapper: null };
}

/** A fresh identity client with nobody signed in, no accounts, a fresh store container. */
export async function freshWorld(world: World): Promise<Auth> {
  world.wrapper?.unmount();
  world.wrapper = null;
  document.body.innerHTML = '';
  if (app) {
    await signOut(getAuth(app)).catch(() => undefined);
    await deleteApp(app);
  }
  await world.t.identity.reset();
  world.t.backend.control.log.length = 0;
  world.t.backend.control.reset();
  app = initializeApp({ apiKey: 'demo-api-key', projectId: world.t.identity.projectId }, `account${appCount++}`);
  world.auth = getAuth(app);
  connectAuthEmulator(world.auth, world.t.identity.url, { disableWarnings: true });
  world.pinia = createPinia();
  setActivePinia(world.pinia);
  return world.auth;
}

export function mountIn(world: World, component: Component): VueWrapper {
  world.wrapper = mount(component, {
    attachTo: document.body,
    global: { plugins: [[Quasar, { plugins: { Notify, Dialog } }], world.pinia] },
  });
  // the plug-in's create exists once the pack is installed; the spy still shows the notification
  world.notify?.mockRestore();
  // recorded, not shown: a shown notification's timer would outlive the test's document
  world.notify = vi.spyOn(Notify, 'create').mockImplementation(() => () => undefined);
  return world.wrapper;
}

export function messages(world: World): string[] {
  return world.notify.mock.calls.map((call) => String((call[0] as { message?: string }).message));
}

const text = (el: Element) => (el.textContent ?? '').replace(/\s+/g, ' ').trim();

export function buttons(): string[] {
  return [...document.body.querySelectorAll('button')].map(text);
}

export function button(label: string): HTMLButtonElement {
  const found = [...document.body.querySelectorAll('button')].find((b) => text(b) === label.trim());
  if (!found) throw new Error(`No button "${label}" among: ${buttons().join(' | ')}`);
  return found;
}

export async function click(label: string): Promise<void> {
  button(label).click();
  await nextTick();
}

/** Types into the field whose floating label is that text. */
export async function type(label: string, value: string, enter = false): Promise<void> {
  const field = [...document.body.querySelectorAll('.q-field')].find(
    (f) => text(f.querySelector('.q-field__label') ?? f) === label,
  );
  const input = field?.querySelector('input');
  if (!input) throw new Error(`No field "${label}"`);
  input.value = value;
  input.dispatchEvent(new Event('input'));
  if (enter) input.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', keyCode: 13 }));
  await nextTick();
}

export function pageText(): string {
  return text(document.body);
}

/** Accounts the emulator holds for that address. */
export async function accountsOf(world: World, email: string): Promise<{ localId: string; emailVerified?: boolean }[]> {
  const answer = (await emulatorCall(
    world.t.identity.emulatorUrl,
    'POST',
    `/identitytoolkit.googleapis.com/v1/projects/${world.t.identity.projectId}/accounts:lookup`,
    { email: [email] },
  )) as { users?: { localId: string; emailVerified?: boolean }[] };
  return answer.users ?? [];
}

export async function markVerified(world: World, localId: string): Promise<void> {
  await emulatorCall(
    world.t.identity.emulatorUrl,
    'POST',
    `/identitytoolkit.googleapis.com/v1/projects/${world.t.identity.projectId}/accounts:update`,
    { localId, emailVerified: true },
  );
}

export function backendCalls(world: World, path: string) {
  return world.t.backend.control.log.filter((entry) => entry.path === path);
}

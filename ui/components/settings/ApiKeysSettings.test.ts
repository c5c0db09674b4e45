// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import { createPinia, setActivePinia } from 'pinia';
import { ProtectedKeyStore, parseKeyRecord, useProtectedKeyStore, type ProtectedTextStore } from '../../services/keyStore';
import { ANTHROPIC_KEY, OPENAI_KEY, useLocalDataStore } from '../../stores/localData';
import ApiKeysSettings from './ApiKeysSettings.vue';

const STORED = 'sk-stored-secret-4242';
const TYPED = 'sk-typed-secret-9898';

let backend: ProtectedTextStore & { text: string | null };
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  setActivePinia(createPinia());
  backend = {
    text: JSON.stringify([{ name: OPENAI_KEY, key: STORED }]),
    async read() {
      return backend.text;
    },
    async write(value: string) {
      backend.text = value;
    },
  };
  useProtectedKeyStore(new ProtectedKeyStore(backend));
  localStorage.clear();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
  useProtectedKeyStore(null);
});

async function mountKeys() {
  await useLocalDataStore().loadLocalData();
  wrapper = mount(ApiKeysSettings, { global: { plugins: [Quasar] }, attachTo: document.body });
  await flushPromises();
  return wrapper;
}

const field = (w: VueWrapper, name: string) =>
  w.findAll('.api-key-input').find((f) => f.text().includes(name))!.find('input');

function storedKeys() {
  return Object.fromEntries(parseKeyRecord(backend.text).providerKeys.map((p) => [p.name, p.key]));
}

describe('ApiKeysSettings', () => {
  it('masks every field and never puts the stored key into the page', async () => {
    const w = await mountKeys();
    const inputs = w.findAll('input');
    expect(inputs.map((i) => i.attributes('type'))).toEqual(['password', 'password', 'password']);
    expect(inputs.map((i) => (i.element as HTMLInputElement).value)).toEqual(['', '', '']);
    expect(document.body.innerHTML).not.toContain(STORED);
    expect(field(w, OPENAI_KEY).attributes('placeholder')).toMatch(/stored/);
    expect(field(w, ANTHROPIC_KEY).attributes('placeholder')).toBeUndefined();
  });

  it('stores a typed key in the protected store only and keeps it masked', async () => {
    const w = await mountKeys();
    await field(w, ANTHROPIC_KEY).setValue(TYPED);
    await flushPromises();
    expect(storedKeys()).toMatchObject({ [OPENAI_KEY]: STORED, [ANTHROPIC_KEY]: TYPED });
    expect(field(w, ANTHROPIC_KEY).attributes('type')).toBe('password');
    expect(JSON.stringify({ ...localStorage })).not.toContain(TYPED);
    // only the masked field's own value holds what was typed; no text of the page shows it
    expect(document.body.textContent).not.toContain(TYPED);
  });

  it.each([
    ['the clear control', async (w: VueWrapper) => w.find(`[aria-label="Clear ${OPENAI_KEY}"]`).trigger('click')],
    ['typing then deleting', async (w: VueWrapper) => {
      await field(w, OPENAI_KEY).setValue('x');
      await field(w, OPENAI_KEY).setValue('');
    }],
  ])('clears a stored key through %s', async (_how, clear) => {
    const w = await mountKeys();
    await clear(w);
    await flushPromises();
    expect(storedKeys()[OPENAI_KEY] ?? null).toBeNull();
    expect(field(w, OPENAI_KEY).attributes('placeholder')).toBeUndefined();
  });
});

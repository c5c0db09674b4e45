// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Notify, Quasar } from 'quasar';
import { createPinia, setActivePinia } from 'pinia';
import { createI18n } from 'vue-i18n';
import messages from '../../i18n';
import type { ModelDefinition } from '../../lib/types';
import { ProtectedKeyStore, parseKeyRecord, useProtectedKeyStore, type ProtectedTextStore } from '../../services/keyStore';
import { OPENAI_KEY, useLocalDataStore } from '../../stores/localData';
import { usePromptsStore } from '../../stores/prompts';
import ModelSettingsItem from './ModelSettingsItem.vue';

let backend: ProtectedTextStore & { text: string | null };
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  setActivePinia(createPinia());
  backend = {
    text: null,
    async read() {
      return backend.text;
    },
    async write(value: string) {
      backend.text = value;
    },
  };
  useProtectedKeyStore(new ProtectedKeyStore(backend));
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  // the notification area is made once per file: keep it, drop the rest
  for (const el of [...document.body.children]) if (!el.querySelector('.q-notifications__list')) el.remove();
  useProtectedKeyStore(null);
});

function model(type: string, extra: Partial<ModelDefinition> = {}): ModelDefinition {
  return {
    id: `m_${type}`,
    name: `Model ${type}`,
    type,
    enabled: true,
    downloaded: true,
    contextSize: 4096,
    promptTimes: 1,
    defaultTemperature: 0.8,
    args: { apiCallType: 'chat', inferenceEngine: type === 'cloud' ? 'openai' : 'ollama' },
    ...extra,
  };
}

async function mountModel(definition: ModelDefinition) {
  const store = usePromptsStore();
  store.models.push(definition);
  const i18n = createI18n({ legacy: false, locale: 'en-US', messages });
  wrapper = mount(ModelSettingsItem, {
    props: { model: store.models[store.models.length - 1] },
    global: { plugins: [[Quasar, { plugins: { Notify } }], i18n] },
    attachTo: document.body,
  });
  await wrapper.find('[aria-label="Model settings"]').trigger('click');
  await flushPromises();
  return { wrapper, stored: store.models[store.models.length - 1] };
}

const labels = (w: VueWrapper) => w.findAll('.q-field__label').map((l) => l.text());
const badges = (w: VueWrapper) => w.findAll('.model-slider .slider-value').map((b) => b.text().replace(/:.*/, ''));
const field = (w: VueWrapper, label: string) => w.findAll('.q-field').find((f) => f.find('.q-field__label').text() === label)!.find('input');

describe('ModelSettingsItem', () => {
  it.each([
    ['cloud', true, [], false],
    ['client-ollama', false, ['Default Temperature', 'Default Top P', 'Default Top K', 'Default Repeat Penalty', 'Default Frequency Penalty', 'Default Presence Penalty'], true],
    ['local', false, ['GPU Layers', 'Default Temperature', 'Default Top P', 'Default Min P', 'Default Top K', 'Default Repeat Penalty', 'Default Frequency Penalty', 'Default Presence Penalty'], true],
  ])('a %s model: name read-only %s, sliders %j, local fields %s', async (type, readOnly, sliders, localFields) => {
    const { wrapper: w } = await mountModel(model(type));
    expect(field(w, 'Visible Name').attributes('readonly') !== undefined).toBe(readOnly);
    expect(badges(w)).toEqual(sliders);
    expect(labels(w).includes('Set Context Size')).toBe(localFields);
    expect(labels(w).includes('API URL')).toBe(localFields);
    expect(w.find('.context-line').text()).toContain('Context Size 4096 tokens');
    expect(labels(w)).toContain('Default Prompt Result Number');
  });

  it.each([
    ['Default Prompt Result Number', '500', 'promptTimes', 10],
    ['Default Prompt Result Number', '-4', 'promptTimes', 1],
    ['Default Max Tokens', '0', 'defaultMaxTokens', 1],
    ['Set Context Size', '8192.6', 'contextSize', 8193],
  ] as const)('typing %s = %s stores %s within range', async (label, typed, key, expected) => {
    const { wrapper: w, stored } = await mountModel(model('client-ollama'));
    await field(w, label).setValue(typed);
    await flushPromises();
    expect(stored[key]).toBe(expected);
  });

  it.each([
    ['a raw LM Studio model', 'lmstudio', 'raw', true],
    ['a raw Ollama model', 'client-ollama', 'raw', true],
    ['a chat LM Studio model', 'lmstudio', 'chat', false],
    ['a raw cloud model', 'cloud', 'raw', false],
  ])('"Default Stop Strings" for %s: %s', async (_name, type, apiCallType, shown) => {
    const { wrapper: w } = await mountModel(model(type, { args: { apiCallType } }));
    expect(labels(w).includes('Default Stop Strings')).toBe(shown);
  });

  it('keeps an own key masked and in the protected store only', async () => {
    const { wrapper: w, stored } = await mountModel(model('client-openai', { auth: {} }));
    const input = field(w, 'API Key');
    expect(input.attributes('type')).toBe('password');
    await input.setValue('sk-model-own-777');
    await flushPromises();
    expect(parseKeyRecord(backend.text).modelKeys).toEqual({ 'm_client-openai': 'sk-model-own-777' });
    expect(JSON.stringify(stored)).not.toContain('sk-model-own-777');
    expect(document.body.textContent).not.toContain('sk-model-own-777');
  });

  it('tells the writer when the own key cannot be stored, and never says it is stored', async () => {
    backend.write = async () => {
      throw new Error('the key store is locked');
    };
    const { wrapper: w } = await mountModel(model('client-openai', { auth: {} }));
    const input = field(w, 'API Key');
    await input.setValue('sk-model-own-777');
    await flushPromises();
    await vi.waitFor(() => expect(document.body.textContent).toContain('The API key of Model client-openai could not be stored on this computer.'));
    // the field, emptied again, does not claim a stored key
    const clearWrite = backend.write;
    backend.write = async (text) => {
      backend.text = text;
    };
    await input.setValue('');
    await flushPromises();
    expect(input.attributes('placeholder')).toBeUndefined();
    backend.write = clearWrite;
    expect(document.body.textContent).not.toContain('sk-model-own-777');
  });

  it('says a provider key is in use without showing it, and not when the key is empty', async () => {
    const localData = useLocalDataStore();
    await localData.setApiKey(OPENAI_KEY, 'sk-provider-123');
    const { wrapper: w } = await mountModel(model('cloud'));
    expect(w.find('.provider-key-in-use').text()).toMatch(/^Using custom API key: •+$/);
    expect(document.body.textContent).not.toContain('sk-provider-123');
    await localData.setApiKey(OPENAI_KEY, null);
    await flushPromises();
    expect(w.find('.provider-key-in-use').exists()).toBe(false);
  });
});

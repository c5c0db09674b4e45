// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia } from 'pinia';
import { Quasar } from 'quasar';
import type { PromptDefinition } from '../../lib/types';

const offered = vi.hoisted(() => ({ value: true }));
vi.mock('../../services/settings', async (original) => {
  const actual = await original<typeof import('../../services/settings')>();
  return { ...actual, settings: { ...actual.settings, get hubSyncEnabled() { return offered.value; } } };
});

afterEach(() => {
  document.body.innerHTML = '';
  vi.resetModules();
});

async function buttons() {
  const { default: PromptShareButton } = await import('./PromptShareButton.vue');
  const wrapper = mount(PromptShareButton, {
    props: { prompt: { id: 'p', title: 'P' } as PromptDefinition },
    attachTo: document.body,
    global: { plugins: [Quasar, createPinia()] },
  });
  await flushPromises();
  const found = { share: wrapper.find('.prompt-share').exists(), cog: wrapper.find('.prompt-sync-credentials').exists() };
  wrapper.unmount();
  return found;
}

describe('sharing in the prompt editor', () => {
  it.each([
    ['offers the credentials cog where the deployment takes shared prompts', true, { share: false, cog: true }],
    ['offers neither sharing nor the cog elsewhere', false, { share: false, cog: false }],
  ])('%s', async (_name, isOffered, expected) => {
    offered.value = isOffered;
    expect(await buttons()).toEqual(expected);
  });
});

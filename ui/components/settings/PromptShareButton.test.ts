// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { createPinia } from 'pinia';
import { Dialog, Notify, Quasar } from 'quasar';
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

describe('sharing while signed out', () => {
  const settle = () => new Promise((r) => setTimeout(r, 50));
  async function answer(text: string) {
    await vi.waitFor(() => expect(document.querySelector('.q-dialog input')).not.toBeNull());
    const input = document.querySelector('.q-dialog input') as HTMLInputElement;
    input.value = text;
    input.dispatchEvent(new Event('input'));
    await flushPromises();
    ([...document.querySelectorAll('.q-dialog .q-btn')].find((b) => b.textContent?.trim() === 'OK') as HTMLElement).click();
    await settle();
  }

  it('gives one notice', async () => {
    offered.value = true;
    const { default: PromptShareButton } = await import('./PromptShareButton.vue');
    const { installNotifier } = await import('../../services/notifier');
    installNotifier({ Notify, Dialog });
    const wrapper = mount(PromptShareButton, {
      props: { prompt: { id: 'p', title: 'P' } as PromptDefinition },
      attachTo: document.body,
      global: { plugins: [[Quasar, { plugins: { Notify, Dialog } }], createPinia()] },
    });
    await wrapper.find('.prompt-sync-credentials').trigger('click');
    await answer('sync@example.com');
    await answer('secret');
    await wrapper.find('.prompt-share').trigger('click');
    await settle();
    const notices = [...document.querySelectorAll('.q-notification__message')].map((m) => m.textContent?.trim());
    expect(notices.filter((n) => n !== 'Sync credentials configured')).toEqual(['You must be logged in to share prompts']);
    wrapper.unmount();
  });
});

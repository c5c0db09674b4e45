// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Quasar } from 'quasar';
import type { OllamaStatus } from '../../lib/hubImport/marketplace';

const answers: boolean[] = [];
vi.mock('../../services/localModels', () => ({
  isOllamaReachable: async () => answers.shift() ?? false,
  listLmStudioModels: async () => [],
}));
const opened: string[] = [];
vi.mock('../../services/shell', async (original) => ({
  ...(await original<typeof import('../../services/shell')>()),
  openExternalUrl: async (url: string) => void opened.push(url),
}));

import { settings } from '../../services/settings';
import LocalModelsPanel from './LocalModelsPanel.vue';

let wrapper: VueWrapper | null = null;
beforeEach(() => {
  answers.length = 0;
  opened.length = 0;
  setActivePinia(createPinia());
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

function mountPanel() {
  const statuses: OllamaStatus[] = [];
  wrapper = mount(LocalModelsPanel, {
    props: {
      ollamaStatus: 'Pending' as OllamaStatus,
      'onUpdate:ollamaStatus': (status: OllamaStatus) => {
        statuses.push(status);
        void wrapper!.setProps({ ollamaStatus: status });
      },
    },
    global: { plugins: [Quasar] },
  });
  return statuses;
}

it('reports Ollama as not running, offers its download, and finds it running after "Refresh"', async () => {
  answers.push(false, true);
  const statuses = mountPanel();
  await flushPromises();
  expect(wrapper!.find('.ollama-status').text()).toBe('Not installed or not running');
  expect(wrapper!.text()).toContain('Ollama is not installed or is not running');
  await wrapper!.findAll('button').find((b) => b.text() === 'Download Ollama')!.trigger('click');
  expect(opened).toEqual([settings.ollamaDownloadUrl]);
  await wrapper!.findAll('button').find((b) => b.text().includes('Refresh'))!.trigger('click');
  await flushPromises();
  expect(statuses).toEqual(['Not installed or not running', 'Pending', 'Running']);
  expect(wrapper!.find('.ollama-status').text()).toBe('Running');
  expect(wrapper!.text()).not.toContain('Download Ollama');
});

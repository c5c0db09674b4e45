// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { Quasar } from 'quasar';
import { createPinia, setActivePinia } from 'pinia';
import { createI18n } from 'vue-i18n';
import messages from '../../i18n';
import { usePromptsStore } from '../../stores/prompts';
import AgentSettings from './AgentSettings.vue';

let wrapper: VueWrapper | null = null;
beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

async function mountAgents(section: string) {
  const i18n = createI18n({ legacy: false, locale: 'en-US', messages });
  wrapper = mount(AgentSettings, { global: { plugins: [Quasar, i18n] }, attachTo: document.body });
  await wrapper.find(`${section} .q-expansion-item__container > .q-item`).trigger('click');
  await flushPromises();
  return wrapper;
}

const field = (w: VueWrapper, label: string) => w.findAll('.q-field').find((f) => f.find('.q-field__label').text() === label)!.find('input');

describe('AgentSettings', () => {
  it('turns a tool approval on and off in the store, one tool at a time', async () => {
    const store = usePromptsStore();
    store.toolApprovalSettings = { readFile: false, createFile: true };
    const w = await mountAgents('.tool-approval-section');
    expect(w.findAll('.tool-approval-row').map((r) => r.attributes('data-tool'))).toHaveLength(10);
    await w.find('[data-tool="readFile"] .q-toggle').trigger('click');
    await w.find('[data-tool="createFile"] .q-toggle').trigger('click');
    expect(store.toolApprovalSettings).toEqual({ readFile: true, createFile: false });
  });

  it('shows a new Critic its defaults without storing them, and bounds the iterations', async () => {
    const store = usePromptsStore();
    const agent = store.addPromptAgent();
    store.updatePromptAgent(agent, { type: 'Critic' });
    delete (agent as { maxRuns?: number }).maxRuns;
    const w = await mountAgents('.prompt-agents-section');
    expect((field(w, 'Max iterations').element as HTMLInputElement).value).toBe('5');
    expect((field(w, 'Stop text').element as HTMLInputElement).value).toBe('OK');
    expect(store.promptAgents[0].maxRuns).toBeUndefined();
    await field(w, 'Max iterations').setValue('100000');
    expect(store.promptAgents[0].maxRuns).toBe(20);
  });

  it('explains a Refiner\'s "Max runs"', async () => {
    const store = usePromptsStore();
    store.updatePromptAgent(store.addPromptAgent(), { type: 'Refiner', allowMultipleRuns: true });
    const w = await mountAgents('.prompt-agents-section');
    const maxRuns = w.findAll('.q-field').find((f) => f.find('.q-field__label').text() === 'Max runs')!;
    expect(maxRuns.find('.q-field__messages').text()).toBe('Maximum number of refinement iterations');
  });

  it.each([
    [0, [true, false]],
    [1, [false, false]],
    [2, [false, true]],
  ])('disables up and down at the ends for project agent %i of three', async (index, [upOff, downOff]) => {
    const store = usePromptsStore();
    for (const title of ['A', 'B', 'C']) store.updateProjectAgent(store.addProjectAgent(), { title });
    const w = await mountAgents('.project-agents-section');
    const card = w.findAll('.project-agent-card')[index];
    expect(card.find('[aria-label="Move up"]').attributes('disabled') !== undefined).toBe(upOff);
    expect(card.find('[aria-label="Move down"]').attributes('disabled') !== undefined).toBe(downOff);
  });
});

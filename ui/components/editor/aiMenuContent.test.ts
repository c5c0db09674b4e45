// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { usePromptsStore } from '../../stores/prompts';
import { createAiMenuState } from './aiMenuState';
import { liveWordFinderTexts, menuPrompts } from './aiMenuBindings';
import SelectionMenuContent from './SelectionMenuContent.vue';
import CursorMenuContent from './CursorMenuContent.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
});

/** A writer's prompts: one per role, and two analysis entries of which one runs on selections. */
function givePrompts(roles: string[]) {
  const prompts = usePromptsStore();
  for (const role of roles) {
    const prompt = prompts.addNewPrompt('m1', { promptName: role, promptType: 'selection' } as never);
    prompts.predefinedPromptInstances.push({ promptType: role, promptId: prompt.id } as never);
  }
  const analysed = prompts.addNewPrompt('m1', { promptName: 'Grammar', promptType: 'selection' } as never);
  prompts.analysisPromptsSettings.prompts.push(
    { promptId: analysed.id, enabled: true, runOnSelection: true },
    { promptId: analysed.id, enabled: true, runOnSelection: false },
  );
}

async function mountMenu(component: typeof SelectionMenuContent | typeof CursorMenuContent, buttonsShown = true) {
  const menus = createAiMenuState({ prompts: menuPrompts, texts: liveWordFinderTexts });
  wrapper = mount(component, { attachTo: document.body, props: { menus, buttonsShown, narrow: false }, global: { plugins: [Quasar, pinia] } });
  await flushPromises();
  return { wrapper, menus };
}

const icons = (w: VueWrapper) => w.findAll('.q-btn .q-icon').map((i) => i.classes().find((c) => c.startsWith('mdi-')));
const labels = (w: VueWrapper) => w.findAll('.q-btn').map((b) => b.text()).filter(Boolean);

describe('the AI menus as the writer sees them', () => {
  it('over a selection: AI prompts, Word Finder, Analysis and the quick command', async () => {
    givePrompts(['Word Finder', 'Quick Selection Prompt', 'Quick Insert Prompt']);
    const { wrapper } = await mountMenu(SelectionMenuContent);
    expect(icons(wrapper)).toEqual(['mdi-creation-outline', 'mdi-text-search', 'mdi-chart-timeline-variant-shimmer']);
    expect(labels(wrapper)).toEqual(['Quick command...']);
  });

  it('at the cursor: AI prompts and the quick command only', async () => {
    givePrompts(['Word Finder', 'Quick Selection Prompt', 'Quick Insert Prompt']);
    const { wrapper } = await mountMenu(CursorMenuContent);
    expect(icons(wrapper)).toEqual(['mdi-creation-outline']);
    expect(labels(wrapper)).toEqual(['Quick command...']);
  });

  it('leaves out what has no prompts', async () => {
    usePromptsStore().addNewPrompt('m1', { promptName: 'Lonely', promptType: 'selection' } as never);
    const selection = await mountMenu(SelectionMenuContent);
    expect(icons(selection.wrapper)).toEqual(['mdi-creation-outline']);
    expect(labels(selection.wrapper)).toEqual([]);
  });

  it('shows no buttons while the AI prompts switch is off', async () => {
    givePrompts(['Word Finder', 'Quick Selection Prompt']);
    const { wrapper } = await mountMenu(SelectionMenuContent, false);
    expect(wrapper.findAll('.q-btn')).toHaveLength(0);
  });

  it('opens the quick-command box in place of its button, and Enter on a blank box runs nothing', async () => {
    givePrompts(['Quick Selection Prompt']);
    const { wrapper, menus } = await mountMenu(SelectionMenuContent);
    await wrapper.findAll('.q-btn').find((b) => b.text() === 'Quick command...')!.trigger('click');
    await flushPromises();
    const input = wrapper.find('textarea');
    expect(input.attributes('placeholder')).toBe('enter command or question...');
    expect(labels(wrapper)).not.toContain('Quick command...');
    await input.setValue('   ');
    await input.trigger('keydown', { key: 'Enter' });
    expect(menus.state.running).toBe(false);
    expect(menus.state.boxes.selection.open).toBe(true);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Dialog, Notify, Quasar } from 'quasar';
import { installNotifier } from '../../services/notifier';
import { useAiAgentStore } from '../../stores/aiAgent';
import { useLayoutStore } from '../../stores/layout';
import { useAgentHandOff } from '../prompts/agentHandOff';
import AgentChatTab from './AgentChatTab.vue';
import { HAND_OFF_WAITS, installAgentHandOff } from './handOff';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
beforeEach(() => {
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
  installNotifier({ Notify, Dialog });
  installAgentHandOff();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

const mountChat = async () => {
  wrapper = mount(AgentChatTab, { attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Notify, Dialog } }], pinia] } });
  await flushPromises();
};
const input = () => (wrapper!.find('.agent-chat-input textarea').element as HTMLTextAreaElement).value;

describe('handing a text to the agent chat while it runs', () => {
  it('keeps the text in the chat input and says so, also when the chat shows only later', async () => {
    const agent = useAiAgentStore();
    agent.createAgentChat();
    agent.updateAgentRunningState(true);
    await mountChat();
    await useAgentHandOff().value!("Let's discuss this:\n\nThe keeper flew.");
    await flushPromises();
    expect(input()).toBe("Let's discuss this:\n\nThe keeper flew.");
    expect(document.body.textContent).toContain(HAND_OFF_WAITS);
    expect(agent.agentChats.chats).toHaveLength(1);

    // the writer looks elsewhere; a second hand-off waits until the chat shows again
    wrapper!.unmount();
    wrapper = null;
    useLayoutStore().currentRightMenuView = 'prompts';
    await useAgentHandOff().value!('Implement this:\n\nMore.');
    expect(useLayoutStore().currentRightMenuView).toBe('agentChat');
    await mountChat();
    expect(input()).toBe("Let's discuss this:\n\nThe keeper flew.\n\nImplement this:\n\nMore.");
  });
});

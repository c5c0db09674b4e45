// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Notify, Quasar } from 'quasar';
import { useAiAgentStore } from '../../stores/aiAgent';
import { useDeepAgentStore } from '../../stores/deepAgent';
import type { AgentChatMessage } from '../../lib/agent/chatRecords';
import AgentPromptResult from './AgentPromptResult.vue';
import DeepAgentChat from './DeepAgentChat.vue';

let pinia: Pinia;
let wrappers: VueWrapper[] = [];
const clipboard = { writeText: vi.fn(async (_text: string) => undefined) };
beforeEach(() => {
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
  clipboard.writeText.mockClear();
  Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
});
afterEach(() => {
  wrappers.forEach((w) => w.unmount());
  wrappers = [];
});

const mountIt = async (component: unknown, props: object = {}) => {
  const w = mount(component as never, { props: props as never, attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Notify } }], pinia] } });
  wrappers.push(w);
  await flushPromises();
  return w;
};

const REPLY = 'Try this:\n\n```prose\nA plain proposal.\n```\n\n```paragraph:para-7\nThe keeper ran.\n```\n\n> Quoted words.';

describe('the buttons in an agent reply', () => {
  it('copy a proposal, paste a paragraph proposal into its paragraph, and copy a quoted block', async () => {
    const agent = useAiAgentStore();
    const paste = vi.spyOn(agent, 'replaceParagraphWithContent').mockReturnValue(true);
    const message: AgentChatMessage = { id: 'm1', timestamp: 1, role: 'assistant', content: REPLY };
    const w = await mountIt(AgentPromptResult, { message });

    const blocks = w.findAll('.prose-block');
    expect(blocks).toHaveLength(2);
    await blocks[0].find('.blockquote-copy-btn').trigger('click');
    await flushPromises();
    expect(clipboard.writeText).toHaveBeenLastCalledWith('A plain proposal.');

    await blocks[1].find('.prose-paste-btn').trigger('click');
    expect(paste).toHaveBeenCalledWith('para-7', 'The keeper ran.');

    await w.find('blockquote > .blockquote-copy-btn').trigger('click');
    await flushPromises();
    expect(clipboard.writeText).toHaveBeenLastCalledWith('Quoted words.');
  });

  it("the server-side agent's quoted blocks get their copy button too", async () => {
    const deep = useDeepAgentStore();
    const chat = deep.createDeepAgentChat('thread-1');
    chat.messages.push({ id: 'a1', role: 'assistant', content: '> Keep this line.', isStreaming: false, timestamp: 1, metadata: {} });
    const w = await mountIt(DeepAgentChat);
    const button = w.find('.deep-agent-content blockquote > .blockquote-copy-btn');
    expect(button.exists()).toBe(true);
    await button.trigger('click');
    await flushPromises();
    expect(clipboard.writeText).toHaveBeenLastCalledWith('Keep this line.');
  });
});

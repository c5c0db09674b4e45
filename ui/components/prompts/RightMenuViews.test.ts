// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Editor } from '@tiptap/core';
import { Dialog, Quasar } from 'quasar';
import { createEditorExtensions } from '../editor/editorExtensions';
import { createPrompt } from '../../lib/records/prompts';
import { createDefaultTabs } from '../../lib/settings/userSettings';
import type { PromptDefinition, ProjectFile } from '../../lib/types';
import { useAiAgentStore } from '../../stores/aiAgent';
import { useEditorStore } from '../../stores/editor';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import RightMenuComponent from './RightMenuComponent.vue';
import IdeasView from './IdeasView.vue';
import CodeEditor from './CodeEditor.vue';

function page(id: string, content = '<p>Text</p>'): ProjectFile {
  return {
    id, title: id, content, order: 0, icon: null, expanded: false, synopsis: '', note: '', state: null, labels: [],
    view: 'text', children: [], parentId: null, deletedAt: null, previousParentId: null, isStatic: false,
  };
}

const prompt = (title: string, extra: Partial<PromptDefinition> = {}): PromptDefinition => ({
  ...createPrompt('m', { promptName: title, promptType: 'selection' }),
  id: `id-${title}`,
  ...extra,
});
const ideas = prompt('Ideas', { promptStyle: 'brainstorm' });
const result = (extra: Record<string, unknown> = {}) => ({ text: 'x', originalText: 'x', collapsed: false, ...extra });

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let editor: Editor | null = null;

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
  const prompts = usePromptsStore();
  prompts.tabs = createDefaultTabs();
  prompts.models = [{ id: 'm', name: 'Writer', type: 'cloud', enabled: true, downloaded: true }];
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  editor?.destroy();
  editor = null;
  vi.unstubAllGlobals();
  window.innerWidth = 1024;
});

async function mountPanel() {
  wrapper = mount(RightMenuComponent, { attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Dialog } }], pinia] } });
  await flushPromises();
  return wrapper;
}

const switchLabels = () => [...document.querySelectorAll('#aiSwitch .q-btn')].map((b) => b.querySelector('.block')?.textContent?.trim());
const badgeOfView = (label: string) =>
  [...document.querySelectorAll('#aiSwitch .q-btn')]
    .find((b) => b.querySelector('.block')?.textContent?.trim() === label)
    ?.querySelector('.view-badge')
    ?.textContent?.trim() ?? null;

async function showView(view: string) {
  useLayoutStore().currentRightMenuView = view;
  await flushPromises();
}

describe('the view toggle', () => {
  it.each([
    { case: 'no brainstorm prompt', width: 1024, prompts: [prompt('Plain')], labels: ['Prompts', 'Chat', 'Analyse'] },
    { case: 'a brainstorm prompt', width: 1024, prompts: [ideas], labels: ['Prompts', 'Chat', 'Brainstorm', 'Analyse', 'Suggest'] },
    { case: 'a disabled brainstorm prompt', width: 1024, prompts: [{ ...ideas, enabled: false }], labels: ['Prompts', 'Chat', 'Analyse'] },
    // only the chat on a narrow window, and then no toggle at all
    { case: 'a narrow window', width: 700, prompts: [ideas], labels: [] },
  ])('with $case offers $labels', async ({ width, prompts, labels }) => {
    window.innerWidth = width;
    usePromptsStore().prompts = prompts;
    await mountPanel();
    expect(switchLabels()).toEqual(labels);
    if (width < 768) expect(useLayoutStore().currentRightMenuView).toBe('agentChat');
  });

  it('badges count result pages and list entries, and show nothing for none', async () => {
    const prompts = usePromptsStore();
    prompts.prompts = [ideas];
    await mountPanel();
    expect(['Prompts', 'Brainstorm', 'Analyse', 'Suggest'].map(badgeOfView)).toEqual([null, null, null, null]);
    prompts.newPromptResultsHistory(1);
    prompts.newPromptResultsHistory(1);
    prompts.brainstormPromptResults.push(result());
    prompts.selectionPromptResults.push(result(), result(), result());
    await flushPromises();
    expect(['Prompts', 'Chat', 'Brainstorm', 'Analyse', 'Suggest'].map(badgeOfView)).toEqual(['2', null, '1', '3', null]);
    // the chat counts from two conversations
    const chats = useAiAgentStore().agentChats.chats as unknown[];
    chats.push({ id: 'c1' });
    await flushPromises();
    expect(badgeOfView('Chat')).toBeNull();
    chats.push({ id: 'c2' });
    await flushPromises();
    expect(badgeOfView('Chat')).toBe('2');
  });

  it.each([
    { view: 'brainstorm', tab: 4, analysis: false, shows: 'Select prompt for Brainstorming...' },
    { view: 'suggest', tab: 5, analysis: false, shows: 'Select prompt for Suggestions...' },
    { view: 'agentChat', tab: 3, analysis: false, shows: 'AI Agent Chat:' },
    { view: 'prompts', tab: 1, analysis: false, shows: 'No prompt results to display. Run AI prompts to view results here.' },
    // the analysis view keeps the result tab that was current
    { view: 'analysis', tab: 2, analysis: true, shows: 'Please select text to analyse' },
  ])('choosing $view selects result tab $tab and shows its view', async ({ view, tab, analysis, shows }) => {
    const prompts = usePromptsStore();
    prompts.prompts = [ideas];
    prompts.tabs = [1, 2, 3, 4, 5].map((id) => ({ id, title: `Tab ${id}`, tabType: 'prompts', description: '', color: '' }));
    useLayoutStore().currentRightMenuView = view === 'prompts' ? 'analysis' : 'prompts';
    await mountPanel();
    prompts.currentTab = prompts.tabs[1];
    await showView(view);
    expect(prompts.currentTab?.id).toBe(tab);
    expect(prompts.analysisEnabled).toBe(analysis);
    const shown = document.querySelector('.ai-view')!.textContent!.trim();
    expect(shown).toContain(shows);
  });
});

describe('the suggest view', () => {
  it('runs once per page change, not on every switch to it', async () => {
    const prompts = usePromptsStore();
    const files = useFilesStore();
    files.files = [page('a'), page('b')];
    files.selectedFile = files.files[0];
    prompts.prompts = [ideas];
    prompts.suggestingPrompt = { label: 'Ideas (Writer)', value: ideas.id };
    // stands for a run that starts and ends
    const run = vi.spyOn(prompts, 'promptSuggestPrompt').mockImplementation(async () => {
      prompts.suggestPromptRunning = true;
      await flushPromises();
      prompts.suggestPromptRunning = false;
    });
    await mountPanel();
    const visitSuggest = async () => {
      await showView('prompts');
      await showView('suggest');
      await flushPromises();
    };

    await visitSuggest();
    expect(run).toHaveBeenCalledTimes(1);
    await visitSuggest();
    expect(run).toHaveBeenCalledTimes(1);
    files.selectedFile!.content = '<p>Text, edited</p>';
    await visitSuggest();
    expect(run).toHaveBeenCalledTimes(2);
    files.selectedFile = files.files[1];
    await visitSuggest();
    expect(run).toHaveBeenCalledTimes(3);
    await visitSuggest();
    expect(run).toHaveBeenCalledTimes(3);
  });

  it('does not run without a chosen prompt, and says it would', async () => {
    const prompts = usePromptsStore();
    prompts.prompts = [ideas];
    const run = vi.spyOn(prompts, 'promptSuggestPrompt');
    await mountPanel();
    await showView('suggest');
    expect(run).not.toHaveBeenCalled();
    prompts.suggestingPrompt = { label: 'Ideas (Writer)', value: ideas.id };
    await flushPromises();
    expect(document.querySelector('.ai-view')!.textContent).toContain('Suggestions will auto-run when you switch to this tab.');
  });
});

describe('the brainstorm view', () => {
  const withSetting = prompt('Harbour ideas', {
    promptStyle: 'brainstorm',
    parameters: [{ name: 'Setting', type: 'Text', default: 'harbour' }] as never,
  });
  const fieldShows = () => document.querySelector('.ideas-view .parameter-input .cm-content')?.textContent ?? null;
  const fieldNames = () => [...document.querySelectorAll('.ideas-view .parameter-input')].map((f) => f.getAttribute('data-parameter'));

  async function typeSetting(text: string) {
    wrapper!.findComponent(IdeasView).findComponent(CodeEditor).vm.$emit('update:modelValue', text);
    await flushPromises();
  }

  it('keeps its own fields across view switches and the run dialog, rebuilding them only for another prompt', async () => {
    const prompts = usePromptsStore();
    const other = prompt('Tone check', { parameters: [{ name: 'Tone', type: 'Text', default: 'grim' }] as never });
    prompts.prompts = [withSetting, ideas, other];
    prompts.brainstormingPrompt = { label: 'Harbour ideas (Writer)', value: withSetting.id };
    const run = vi.spyOn(prompts, 'promptBrainstormPrompt').mockResolvedValue(undefined);
    await mountPanel();
    await showView('brainstorm');
    expect(fieldShows()).toBe('harbour');
    await typeSetting('lighthouse');

    await showView('prompts');
    // the run dialog opens for another prompt meanwhile
    await prompts.runPrompt({ prompt: other, text: 'x' } as never);
    await showView('brainstorm');
    expect(fieldNames()).toEqual(['Setting']);
    expect(fieldShows()).toBe('lighthouse');
    document.querySelector<HTMLElement>('.ideas-view .run-button')!.click();
    await flushPromises();
    expect((run.mock.calls[0][0] as { name: string; value: unknown }[]).map((v) => [v.name, v.value])).toEqual([['Setting', 'lighthouse']]);

    prompts.brainstormingPrompt = { label: 'Ideas (Writer)', value: ideas.id };
    await flushPromises();
    expect(fieldNames()).toEqual([]);
    prompts.brainstormingPrompt = { label: 'Harbour ideas (Writer)', value: withSetting.id };
    await flushPromises();
    expect(fieldShows()).toBe('harbour');
  });
});

describe('the prompts view', () => {
  function fillPages(...sizes: number[]) {
    const prompts = usePromptsStore();
    sizes.forEach((size, p) => {
      prompts.newPromptResultsHistory(1);
      const history = prompts.getTabData(1)!.promptResultsHistory;
      for (let i = 0; i < size; i++) history[p].push(result({ text: `page ${p} result ${i}` }));
    });
    return prompts;
  }
  const shownResults = () => document.querySelectorAll('.prompts-tab-result').length;
  const clickText = async (text: string) => {
    const target = [...document.querySelectorAll<HTMLElement>('.q-item, .q-btn')].find((el) => el.textContent?.trim() === text);
    if (!target) throw new Error(`no "${text}"`);
    target.click();
    await flushPromises();
  };

  it('pages through the conversations with at most three page links', async () => {
    const prompts = fillPages(1, 2, 3, 1, 1);
    await mountPanel();
    // a new page is shown as it opens: the last one
    expect(shownResults()).toBe(1);
    const links = () => [...document.querySelectorAll('.results-pagination .q-btn')].map((b) => b.textContent?.trim()).filter((t) => /^\d+$/.test(t!));
    expect(links().length).toBeLessThanOrEqual(3);
    prompts.setCurrentTabResultsIndex(1, 0);
    await flushPromises();
    expect(links()).toContain('2');
    await clickText('2');
    expect(prompts.getTabData(1)!.promptResultsIndex).toBe(1);
    expect(shownResults()).toBe(2);
  });

  it('deletes the current conversation; on the first page the index stays at 0', async () => {
    const prompts = fillPages(1, 2);
    prompts.setCurrentTabResultsIndex(1, 0);
    await mountPanel();
    document.querySelector<HTMLElement>('[aria-label="Delete conversations"]')!.click();
    await flushPromises();
    await clickText('Delete current conversation');
    const tab = prompts.getTabData(1)!;
    expect([tab.promptResultsHistory.length, tab.promptResultsIndex]).toEqual([1, 0]);
    expect(shownResults()).toBe(2);
  });

  it('deletes all conversations only after the confirmation', async () => {
    const prompts = fillPages(1, 2);
    await mountPanel();
    document.querySelector<HTMLElement>('[aria-label="Delete conversations"]')!.click();
    await flushPromises();
    await clickText('Delete all conversations');
    expect(document.querySelector('.q-dialog')?.textContent).toContain('Are you sure you want to delete whole prompt history?');
    expect(prompts.getTabData(1)!.promptResultsHistory).toHaveLength(2);
    await clickText('OK');
    expect(prompts.getTabData(1)!.promptResultsHistory).toHaveLength(0);
    expect(document.querySelector('.ai-view')!.textContent).toContain('No prompt results to display.');
  });

  it('deleting a card leaves the next one as it was, not in the deleted one\'s edit mode', async () => {
    const prompts = usePromptsStore();
    prompts.newPromptResultsHistory(1);
    const fix = prompt('Fix');
    prompts.getTabData(1)!.promptResultsHistory[0].push(result({ text: 'first answer', originalText: 'first answer', prompt: fix }), result({ text: 'second answer', originalText: 'second answer', prompt: fix }));
    await mountPanel();
    const cardMenu = async (card: number, entry: string) => {
      document.querySelectorAll<HTMLElement>('.prompts-tab-result .prompt-result-menu')[card].click();
      await flushPromises();
      await clickText(entry);
    };
    await cardMenu(0, 'Edit');
    expect(document.querySelectorAll('.prompts-tab-result .prompt-result-edit')).toHaveLength(1);
    await cardMenu(0, 'Delete');
    expect(shownResults()).toBe(1);
    expect(document.querySelector('.prompts-tab-result')?.textContent).toContain('second answer');
    expect(document.querySelectorAll('.prompts-tab-result .prompt-result-edit')).toHaveLength(0);
  });

  it('shows "generating..." above the last result while it streams, and Abort stops it', async () => {
    const prompts = fillPages(2);
    const controller = new AbortController();
    const page0 = prompts.getTabData(1)!.promptResultsHistory[0] as Record<string, unknown>[];
    Object.assign(page0[1], { isGenerating: true, abortController: controller });
    await mountPanel();
    expect(document.querySelector('.generating-line')?.textContent).toContain('generating...');
    await clickText('Abort');
    expect(controller.signal.aborted).toBe(true);
    expect(document.querySelector('.generating-line')).toBeNull();
  });

  it('shows the tour\'s placeholder card while asked to', async () => {
    await mountPanel();
    expect(document.querySelector('#fakePromptResult')).toBeNull();
    useLayoutStore().fakePromptResult = true;
    await flushPromises();
    expect(document.querySelector('#fakePromptResult')!.textContent).toContain(
      'Start writing your content or select text to access AI tools. Use Tolvane Hub for prompt packs or import AI models.',
    );
    expect(['#fakePromptResultAdd', '#fakePromptResultReply', '#fakePromptResultRegenerate'].every((id) => document.querySelector(id))).toBe(true);
  });
});

describe('the analyse view', () => {
  function editWith(html: string) {
    editor = new Editor({ element: document.createElement('div'), content: html, extensions: createEditorExtensions(() => '') });
    useEditorStore().setEditor(editor);
    return editor;
  }

  it.each([
    { selection: [1, 1], label: null },
    { selection: [1, 6], label: 'Analyse (1 word)' },
    { selection: [1, 12], label: 'Analyse (2 words)' },
  ])('labels the button by the selected words $selection', async ({ selection, label }) => {
    const prompts = usePromptsStore();
    prompts.prompts = [prompt('Check')];
    const ed = editWith('<p>Hello world again</p>');
    await mountPanel();
    await showView('analysis');
    ed.commands.setTextSelection({ from: selection[0], to: selection[1] });
    await flushPromises();
    const button = document.querySelector('.analyse-button');
    if (label === null) {
      expect(button).toBeNull();
      expect(document.querySelector('.select-hint')?.textContent).toContain('Please select text to analyse');
    } else expect(button?.textContent?.trim()).toBe(label);
  });

  it('says so when no prompt can analyse', async () => {
    usePromptsStore().prompts = [prompt('Chatty', { promptType: 'chat' })];
    await mountPanel();
    await showView('analysis');
    expect(document.querySelector('.no-analysis-prompts')?.textContent).toContain('No analysis prompts created');
  });

  it('adds an analysis prompt from the picker and counts the entries', async () => {
    const prompts = usePromptsStore();
    prompts.prompts = [prompt('Check')];
    await mountPanel();
    await showView('analysis');
    expect(document.querySelector('.analysis-hint')?.textContent).toContain('You have not selected any analysis prompts');
    const pick = async () => {
      if (!document.querySelector('[aria-label="Add analysis prompt"]')) {
        document.querySelector<HTMLElement>('.analysis-prompts-button')!.click();
        await flushPromises();
      }
      if (!document.querySelector('.prompt-picker')) {
        document.querySelector<HTMLElement>('[aria-label="Add analysis prompt"]')!.click();
        await flushPromises();
      }
      document.querySelector<HTMLElement>('.prompt-picker')!.click();
      await flushPromises();
      [...document.querySelectorAll<HTMLElement>('.prompt-picker-menu .q-item')].find((i) => i.textContent?.includes('Check (Writer)'))!.click();
      await flushPromises();
    };
    await pick();
    expect(prompts.analysisPromptsSettings.prompts).toEqual([{ promptId: 'id-Check', enabled: true, runOnSelection: true }]);
    // the same prompt again is not listed twice
    prompts.analysisPromptsSettings.prompts[0].enabled = false;
    await pick();
    expect(prompts.analysisPromptsSettings.prompts).toEqual([{ promptId: 'id-Check', enabled: false, runOnSelection: true }]);
    expect(document.querySelector('.analysis-prompts-button')?.textContent?.trim()).toBe('1 Analysis prompts');
    expect(document.querySelector('.analysis-hint')?.textContent).toContain('Analysis is active using 1 prompt(s)');
  });
});

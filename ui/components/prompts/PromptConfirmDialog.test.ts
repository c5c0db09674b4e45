// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Editor } from '@tiptap/core';
import { Dialog, Quasar } from 'quasar';
import { createEditorExtensions } from '../editor/editorExtensions';
import { createPrompt } from '../../lib/records/prompts';
import type { PromptRequest } from '../../lib/prompt/records';
import type { PromptDefinition, ProjectFile } from '../../lib/types';
import { useEditorStore } from '../../stores/editor';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';
import PromptConfirmDialog from './PromptConfirmDialog.vue';
import { includedPlaceholders } from './runDialogModel';

function page(content: string): ProjectFile {
  return {
    id: 'p1', title: 'Chapter One', content, order: 0, icon: null, expanded: false, synopsis: '', note: '', state: null,
    labels: [], view: 'text', children: [], parentId: null, deletedAt: null, previousParentId: null, isStatic: false,
  };
}

function prompt(extra: Partial<PromptDefinition> = {}): PromptDefinition {
  const p = { ...createPrompt('m', { promptName: 'Tighten', promptType: 'selection', userPrompt: '$input', systemPrompt: 'Edit.' }), id: 'tighten', ...extra };
  usePromptsStore().onUpdatePrompt(p);
  return p;
}

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let editor: Editor | null = null;

beforeEach(() => {
  // the select's option list scrolls itself; jsdom has no scrolling
  Element.prototype.scrollTo ??= () => {};
  document.body.innerHTML = '';
  pinia = createPinia();
  setActivePinia(pinia);
  usePromptsStore().models = [
    { id: 'm', name: 'Writer', type: 'cloud', enabled: true, downloaded: true },
    { id: 'r', name: 'Thinker', type: 'cloud', modelName: 'o3-mini', enabled: true, downloaded: true },
  ];
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  editor?.destroy();
  editor = null;
});

function openPage(html: string, select?: [number, number]) {
  const files = useFilesStore();
  files.files = [page(html)];
  files.selectedFile = files.files[0];
  editor = new Editor({ element: document.createElement('div'), content: html, extensions: createEditorExtensions(() => '') });
  useEditorStore().setEditor(editor);
  if (select) editor.commands.setTextSelection({ from: select[0], to: select[1] });
}

async function openDialog(p: PromptDefinition, request: Partial<PromptRequest> = {}) {
  const prompts = usePromptsStore();
  prompts.prompts = [p];
  wrapper = mount(PromptConfirmDialog, { attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Dialog } }], pinia] } });
  prompts.runPrompt({ prompt: p as never, text: 'some text', ...request });
  await flushPromises();
  return prompts;
}

const dialog = () => document.querySelector('.prompt-confirm-dialog');
const buttonNamed = (text: string) =>
  [...document.querySelectorAll<HTMLElement>('.q-btn')].find((b) => b.textContent?.trim() === text);
/** Ctrl+Enter on the element a key reaches: the focused one, else the dialog's main button. */
const ctrlEnter = (on?: Element | null) => {
  const focused = document.activeElement && document.activeElement !== document.body ? document.activeElement : null;
  const target = on ?? focused ?? buttonNamed('Run Prompt') ?? document.body;
  const event = new KeyboardEvent('keydown', { key: 'Enter', ctrlKey: true, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
};

describe('included placeholders', () => {
  it.each([
    { user: '$selection and $selection again', system: '', listed: ['Currently selected text.'] },
    { user: '$input $context $chat', system: '', listed: [] },
    { user: '$textAfter', system: 'Before: $textBefore, $Style, $unknown', listed: ['All text after the selected text.', 'All text before the selected text..'] },
    { user: '$text2000Before', system: '$text', listed: ['2000 characters before the selected text.', 'All text in the current opened file.'] },
  ])('$user / $system lists $listed', ({ user, system, listed }) => {
    expect(includedPlaceholders({ userPrompt: user, systemPrompt: system })).toEqual(listed);
  });
});

describe('the run dialog', () => {
  it('reads "<title> prompt" with the placeholders it includes and the selected text as input', async () => {
    openPage('<p>Hello world again</p>', [1, 6]);
    await openDialog(prompt({ userPrompt: '$input\n$selection $selection', systemPrompt: 'Mind $textBefore' }));
    expect(dialog()?.querySelector('.run-title')?.textContent?.trim()).toBe('Tighten prompt');
    const includes = dialog()?.querySelector('.included');
    expect(includes?.textContent).toContain('Prompt Includes:');
    expect([...includes!.querySelectorAll('.included-placeholder')].map((c) => c.textContent?.trim())).toEqual([
      'Currently selected text.',
      'All text before the selected text..',
    ]);
    expect([...dialog()!.querySelectorAll('.chosen-input .q-chip__content')].map((c) => c.textContent?.trim())).toEqual(['Selected Text']);
    expect(buttonNamed('Run Prompt')).toBeDefined();
  });

  it('runs from the main button and from Ctrl+Enter, closing itself', async () => {
    openPage('<p>Hello</p>');
    const prompts = await openDialog(prompt());
    const execute = vi.spyOn(prompts, 'executePromptRequest').mockReturnValue(undefined as never);
    ctrlEnter();
    await flushPromises();
    expect(execute).toHaveBeenCalledTimes(1);
    expect(prompts.promptParametersShown).toBe(false);
    expect((execute.mock.calls[0][0] as PromptRequest).previewOnly).toBe(false);
    // a second run through the button
    prompts.runPrompt({ prompt: prompts.prompts[0] as never, text: 'again' });
    await flushPromises();
    buttonNamed('Run Prompt')!.click();
    await flushPromises();
    expect(execute).toHaveBeenCalledTimes(2);
    expect(document.querySelector('.prompt-confirm-dialog')).toBeNull();
  });

  it('leaves Ctrl+Enter to a dialog opened over it', async () => {
    openPage('<p>Hello</p>');
    const withContext = prompt();
    withContext.info = { tags: ['context'] };
    const prompts = await openDialog(withContext);
    const execute = vi.spyOn(prompts, 'executePromptRequest').mockReturnValue(undefined as never);
    (dialog()!.querySelector('.prompt-context-selector') as HTMLElement).click();
    await flushPromises();
    buttonNamed('Save Context')!.click();
    await flushPromises();
    const name = [...document.querySelectorAll<HTMLInputElement>('.q-dialog input')].find((i) => i.value === 'My context');
    expect(name).toBeDefined();
    const key = ctrlEnter(name);
    await flushPromises();
    expect(execute).not.toHaveBeenCalled();
    expect(key.defaultPrevented).toBe(false);
    expect(prompts.promptParametersShown).toBe(true);
    // in its own dialog the key still runs
    ctrlEnter(buttonNamed('Run Prompt'));
    await flushPromises();
    expect(execute).toHaveBeenCalledTimes(1);
  });

  it.each([
    { value: '<p> </p>', runs: false },
    { value: '   ', runs: false },
    { value: '<p>short</p>', runs: true },
  ])('a required text parameter holding "$value" lets it run: $runs', async ({ value, runs }) => {
    openPage('<p>Hello</p>');
    const p = prompt({
      hasParameters: true,
      parameters: [{ name: 'Length', type: 'Text', values: [], hint: 'How long?', default: value, required: true, prefixWith: '', suffixWith: '' }],
    });
    const prompts = await openDialog(p);
    const execute = vi.spyOn(prompts, 'executePromptRequest').mockResolvedValue(null as never);
    expect(dialog()?.querySelector('.parameter-caption')?.textContent).toContain('How long? *');
    expect(buttonNamed('Run Prompt')!.hasAttribute('disabled')).toBe(!runs);
    expect(buttonNamed('Preview')!.hasAttribute('disabled')).toBe(!runs);
    ctrlEnter();
    await flushPromises();
    expect(execute).toHaveBeenCalledTimes(runs ? 1 : 0);
  });

  it('with nothing selected and an empty page offers neither input; with a selection, Current File drops Selected Text', async () => {
    openPage('<p></p>');
    const prompts = await openDialog(prompt());
    expect(dialog()?.querySelector('.no-input')?.textContent).toContain('No input provided to the prompt');
    (dialog()!.querySelector('.run-input-box') as HTMLElement).click();
    await flushPromises();
    const offer = (id: string) => document.querySelector<HTMLElement>(`.run-input-popup [data-context-id="${id}"]`);
    expect(offer('Selected Text')?.classList.contains('context-offer--off')).toBe(true);
    expect(offer('Current File')?.classList.contains('context-offer--off')).toBe(true);
    offer('Current File')!.click();
    await flushPromises();
    expect(prompts.promptUserInputs).toEqual([]);

    wrapper!.unmount();
    editor!.destroy();
    document.body.innerHTML = '';
    openPage('<p>Hello world</p>', [1, 6]);
    await openDialog(prompt());
    (dialog()!.querySelector('.run-input-box') as HTMLElement).click();
    await flushPromises();
    expect(prompts.promptUserInputs.map((i) => i.id)).toEqual(['Selected Text']);
    offer('Current File')!.click();
    await flushPromises();
    expect(prompts.promptUserInputs.map((i) => i.id)).toEqual(['Current File']);
    expect(offer('Current File')?.querySelector('.q-icon')?.classList.contains('mdi-check')).toBe(true);
  });

  it('an agent run reads "agent", says what it runs on and runs as "Run Agent"', async () => {
    openPage('<p>Hello</p>');
    await openDialog(prompt({ userPrompt: '$input $selection' }), { agent: { searchPrefix: 'TODO' } });
    expect(dialog()?.querySelector('.run-title')?.textContent?.trim()).toBe('Tighten agent');
    expect(dialog()?.textContent).toContain('Prompt will run on:');
    expect(dialog()?.textContent).toContain('All paragraphs starting with "TODO" in the current file, processed one by one.');
    expect(dialog()?.textContent).toContain('Agent uses Tolvane AI cloud');
    expect(buttonNamed('Run Agent')).toBeDefined();
    expect(buttonNamed('Preview')).toBeUndefined();
  });
});

describe('the preview', () => {
  async function openPreview() {
    openPage('<p>Hello world</p>', [1, 6]);
    const prompts = await openDialog(prompt({ userPrompt: 'Fix: $input' }));
    buttonNamed('Preview')!.click();
    await flushPromises();
    return prompts;
  }
  const messages = () => [...document.querySelectorAll('.prompt-preview-dialog .preview-message')];
  const captions = () => messages().map((m) => m.querySelector('.message-caption')?.textContent?.trim());
  const menuItem = async (messageIndex: number, text: string) => {
    messages()[messageIndex].querySelector<HTMLElement>('[aria-label="Edit this message"]')!.click();
    await flushPromises();
    const items = [...document.querySelectorAll<HTMLElement>('.q-menu .q-item')];
    const item = items.find((i) => i.textContent?.trim() === text);
    if (!item) throw new Error(`no "${text}" in ${items.map((i) => i.textContent?.trim())}`);
    item.click();
    // the menu closes on the next turn of the event loop
    await new Promise((resolve) => setTimeout(resolve));
    await flushPromises();
  };

  it('shows the exact messages, edits them, and runs the edited messages', async () => {
    const prompts = await openPreview();
    expect(document.querySelector('.prompt-preview-dialog')?.textContent).toContain('Tighten prompt preview');
    expect(captions()).toEqual(['system message:', 'user message:']);
    const layout = useLayoutStore();
    const preview = layout.promptPreview as { textMessages: { type: string; text: string }[] };
    expect(preview.textMessages[1].text).toContain('Fix: Hello');

    await menuItem(0, 'Move Up');
    expect(captions()).toEqual(['system message:', 'user message:']);
    await menuItem(1, 'Move Down');
    expect(captions()).toEqual(['system message:', 'user message:']);
    await menuItem(1, "Set as 'assistant' (AI) message");
    expect(captions()).toEqual(['system message:', 'assistant message:']);
    await menuItem(1, 'Move Up');
    expect(captions()).toEqual(['assistant message:', 'system message:']);
    await menuItem(0, 'Delete message');
    expect(captions()).toEqual(['system message:']);

    const execute = vi.spyOn(prompts, 'executePromptRequest').mockReturnValue(undefined as never);
    document.querySelector<HTMLElement>('.preview-run')!.click();
    await flushPromises();
    const sent = execute.mock.calls[0][0] as PromptRequest;
    expect([sent.previewOnly, sent.forceInput?.textMessages.map((m) => m.type)]).toEqual([false, ['system']]);
    expect([layout.promptPreviewShown, prompts.promptParametersShown]).toEqual([false, false]);
  });

  it('keeps a chosen creativity on the request and drops it with "Default"', async () => {
    const prompts = await openPreview();
    const request = prompts.currentPromptConfirmationRequest as PromptRequest;
    const creativity = [...document.querySelectorAll<HTMLElement>('.prompt-preview-dialog .q-select')].find((s) => s.textContent?.includes('Creativity'))!;
    const choose = async (label: string) => {
      creativity.querySelector<HTMLElement>('.q-field__control')!.click();
      await flushPromises();
      [...document.querySelectorAll<HTMLElement>('.q-menu .q-item')].find((i) => i.textContent?.trim() === label)!.click();
      await flushPromises();
    };
    await choose('Creative (temperature 0.8)');
    expect(request.forceTemperature).toBe(0.8);
    expect(creativity.textContent).toContain('Creative (temperature 0.8)');
    await choose('Default');
    expect(request.forceTemperature).toBeNull();
  });

  it('after Escape, "Run Prompt" runs the prompt instead of another preview', async () => {
    const prompts = await openPreview();
    for (const type of ['keydown', 'keyup']) document.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', keyCode: 27, bubbles: true }));
    await flushPromises();
    expect(useLayoutStore().promptPreviewShown).toBe(false);
    expect((prompts.currentPromptConfirmationRequest as PromptRequest).previewOnly).toBe(false);
    const execute = vi.spyOn(prompts, 'executePromptRequest').mockReturnValue(undefined as never);
    buttonNamed('Run Prompt')!.click();
    await flushPromises();
    expect((execute.mock.calls[0][0] as PromptRequest).previewOnly).toBe(false);
  });
});

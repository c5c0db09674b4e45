// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Editor } from '@tiptap/core';
import { createEditorExtensions } from '../editor/editorExtensions';
import { useEditorStore } from '../../stores/editor';
import { useFilesStore } from '../../stores/files';
import { computeWordDiff } from '../../lib/conversions';
import type { PromptRequest, PromptResultRecord } from '../../lib/prompt/records';
import { clickMenuEntry, mountCard, resultRecord } from '../../test-support/resultCard';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let editor: Editor | null = null;
const clipboard = { writeText: vi.fn(async (_text: string) => undefined) };

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
  clipboard.writeText.mockClear();
  Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  editor?.destroy();
  editor = null;
});

const record = resultRecord;

/** A record whose answer differs from the input, with the diff the pipeline computes. */
function changeRecord(answer: string, input = 'The cat sat.') {
  return record({ text: answer, originalText: answer, diff: computeWordDiff(input, answer) });
}

async function show(r: PromptResultRecord, props: Record<string, unknown> = {}) {
  const mounted = await mountCard(pinia, r, props);
  wrapper = mounted.wrapper;
  return mounted;
}

const menuEntry = (trigger: string, label: string) => clickMenuEntry(wrapper!, trigger, label);

const body = () => wrapper!.find('.prompt-result-body');

function liveEditor(html: string) {
  editor = new Editor({ extensions: createEditorExtensions(() => ''), content: html });
  useEditorStore().setEditor(editor);
  return editor;
}

describe('the result card shows the answer', () => {
  it('opens a "change" result on its word diff; Toggle view shows the formatted answer and back', async () => {
    await show(changeRecord('The dog sat.'));
    expect(body().find('.prompt-result-plain .diff-added').text()).toBe('dog');
    expect(body().find('.diff-removed').exists()).toBe(false);
    await menuEntry('.prompt-result-menu', 'Toggle view');
    expect(body().find('.prompt-result-plain').exists()).toBe(false);
    expect(body().find('.prompt-result-view').text()).toBe('The dog sat.');
    await menuEntry('.prompt-result-menu', 'Toggle view');
    expect(body().find('.prompt-result-plain .diff-added').text()).toBe('dog');
  });

  it('shows removed words only while the writer asks for them', async () => {
    const { prompts } = await show(changeRecord('The dog sat.'));
    prompts.diffsShowRemoved = true;
    await flushPromises();
    expect(body().find('.diff-removed').text()).toBe('cat');
  });

  it('keeps formatting and diff marks in the plain view and drops images, forms, styles and handlers', async () => {
    const answer =
      '<b>Bold</b> <i>it</i><ul><li>one</li></ul><img src="http://example.com/track.png">' +
      '<form action="http://example.com"><input name="q"></form><style>body{display:none}</style>' +
      '<span style="color:red" class="diff-added evil">x</span><img src=x onerror="window.__ran=1"><a href="javascript:alert(1)">link</a>';
    await show(record({ text: answer, originalText: answer, diff: [{ value: answer, added: true }] }));
    const plain = body().find('.prompt-result-plain');
    expect(plain.find('b').text()).toBe('Bold');
    expect(plain.find('i').text()).toBe('it');
    expect(plain.find('li').text()).toBe('one');
    expect(plain.findAll('span.diff-added').length).toBeGreaterThan(0);
    for (const gone of ['img', 'form', 'input', 'style', 'a', '[style]', '[onerror]', '.evil']) {
      expect(plain.find(gone).exists(), gone).toBe(false);
    }
  });

  it('shows a hostile answer in the formatted view as text, running nothing', async () => {
    const answer = 'Hello <img src=x onerror="window.__ran=1"> <script>window.__ran=2</script>';
    await show(record({ promptStyle: 'general', text: answer, originalText: answer }));
    expect(body().find('img').exists()).toBe(false);
    expect(body().find('script').exists()).toBe(false);
    expect(body().find('.prompt-result-view').text()).toContain('<img src=x onerror="window.__ran=1">');
    expect((window as { __ran?: number }).__ran).toBeUndefined();
  });

  it('renders a formatted answer and the error after it', async () => {
    await show(record({ promptStyle: 'general', text: '**Strong** words', originalText: '**Strong** words', error: 'quota exceeded' }));
    expect(body().find('.prompt-result-view strong').text()).toBe('Strong');
    expect(body().find('.prompt-result-error').text()).toBe('Error while prompting: quota exceeded');
  });
});

describe('inserting a result', () => {
  it.each([
    { name: 'formatted, empty page', style: 'general', page: '<p></p>', select: null, answer: 'First **one**.\n\nSecond.', expected: '<p>First <strong>one</strong>.</p><p>Second.</p>' },
    { name: 'plain, empty page', style: 'change', page: '<p></p>', select: null, answer: 'New *text*.', expected: '<p>New <em>text</em>.</p>' },
    { name: 'plain, one whole paragraph selected', style: 'change', page: '<p>Old one.</p><p>Keep.</p>', select: [1, 9], answer: 'New one.', expected: '<p>New one.</p><p>Keep.</p>' },
    { name: 'formatted, a word inside a paragraph', style: 'general', page: '<p>The cat sat.</p>', select: [5, 8], answer: '**dog**', expected: '<p>The <strong>dog</strong> sat.</p>' },
    { name: 'plain, answer with markup never enters raw', style: 'change', page: '<p></p>', select: null, answer: '<span class="diff-added">x</span> <img src=x onerror=alert(1)>', expected: '<p>&lt;span class="diff-added"&gt;x&lt;/span&gt; &lt;img src=x onerror=alert(1)&gt;</p>' },
  ])('$name', async ({ style, page, select, answer, expected }) => {
    const e = liveEditor(page);
    if (select) e.commands.setTextSelection({ from: select[0], to: select[1] });
    await show(record({ promptStyle: style, text: answer, originalText: answer, diff: computeWordDiff('x', answer) }));
    await wrapper!.find('.prompt-result-insert').trigger('click');
    await flushPromises();
    expect(e.getHTML()).toBe(expected);
    expect(wrapper!.emitted('onInsert')).toHaveLength(1);
  });

  it('inserts an answer without its remote image and says on the card what was left out', async () => {
    const e = liveEditor('<p></p>');
    const answer = 'See ![b](http://tracker.test/beacon.png) here.';
    await show(record({ promptStyle: 'general', text: answer, originalText: answer }));
    expect(body().find('img').exists()).toBe(false);
    expect(body().find('.prompt-result-dropped-images').text()).toBe('Remote images left out: http://tracker.test/beacon.png');
    await wrapper!.find('.prompt-result-insert').trigger('click');
    await flushPromises();
    expect(e.getHTML()).toBe('<p>See  here.</p>');
  });

  it('hands the rendered answer to an insert target and closes', async () => {
    const target = vi.fn();
    await show(record({ promptStyle: 'general', text: '*Hi*', originalText: '*Hi*' }), { insertTarget: target });
    await wrapper!.find('.prompt-result-insert').trigger('click');
    expect(target).toHaveBeenCalledWith('<p><em>Hi</em></p>\n');
    expect(wrapper!.emitted('close')).toHaveLength(1);
  });
});

describe('copying a result', () => {
  // the notice's own timer would otherwise fire after the page is gone, once the file has ended
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  });
  afterEach(() => {
    vi.runAllTimers();
    vi.useRealTimers();
  });

  it('copies the answer, not the diff markup, and says so', async () => {
    await show(changeRecord('The dog sat.'));
    await menuEntry('.prompt-result-copy-menu', 'Copy to clipboard');
    expect(clipboard.writeText).toHaveBeenCalledWith('The dog sat.');
    expect(document.body.textContent).toContain('Copied to clipboard');
  });

  it('copies the answer into a project variable', async () => {
    const files = useFilesStore();
    files.variables = [{ title: 'hero', value: '' }];
    await show(changeRecord('The dog sat.'));
    await menuEntry('.prompt-result-copy-menu', 'Copy to variable $hero');
    expect(files.variables[0].value).toBe('The dog sat.');
    expect(document.body.textContent).toContain('Copied to hero');
  });
});

describe('replying and deleting', () => {
  it('sends the answer as the assistant turn and the reply as the writer turn, and folds the card', async () => {
    const { prompts, stored } = await show(changeRecord('The dog sat.'), { allowRegenerate: true });
    const run = vi.spyOn(prompts, 'runPrompt').mockReturnValue(undefined);
    await wrapper!.find('.prompt-result-reply').trigger('click');
    await flushPromises();
    await wrapper!.find('.prompt-result-reply-box textarea').setValue('Make it a bird');
    await wrapper!.find('.prompt-result-reply-box textarea').trigger('keydown', { key: 'Enter' });
    await flushPromises();
    const sent = run.mock.calls[0][0] as PromptRequest;
    expect(sent.appendMessages).toEqual([
      { type: 'assistant', text: 'The dog sat.' },
      { type: 'user', text: 'Make it a bird' },
    ]);
    expect([sent.clear, sent.forceBypassMoreParameters]).toEqual([false, true]);
    expect(stored.collapsed).toBe(true);
    expect(wrapper!.find('.prompt-result-body').exists()).toBe(false);
  });

  it('Delete removes the card without opening a result page', async () => {
    const { prompts, stored } = await show(changeRecord('The dog sat.'));
    await menuEntry('.prompt-result-menu', 'Delete');
    expect(prompts.suggestPromptResults).not.toContain(stored);
    expect(prompts.getTabData(1)!.promptResultsHistory).toEqual([]);
  });
});

describe('while the answer streams in', () => {
  const frame = () => new Promise((resolve) => setTimeout(resolve, 40));

  it.each([
    { view: 'formatted', style: 'general', shows: (w: VueWrapper) => w.find('.prompt-result-streaming strong').text(), expected: 'Bold' },
    { view: 'plain', style: 'change', shows: (w: VueWrapper) => w.find('.prompt-result-streaming').text(), expected: 'First block.\n\n**Bold** and more' },
  ])('the $view view follows the text as it grows, then shows the finished answer', async ({ style, shows, expected }) => {
    const { stored } = await show(record({ promptStyle: style, isGenerating: true, waitingForResponse: true }));
    expect(wrapper!.find('.q-spinner-dots').exists()).toBe(true);
    stored.waitingForResponse = false;
    stored.text = stored.originalText = 'First block.\n\n**Bold** and';
    await frame();
    stored.text = stored.originalText = 'First block.\n\n**Bold** and more';
    await frame();
    await flushPromises();
    expect(wrapper!.find('.q-spinner-dots').exists()).toBe(false);
    expect(shows(wrapper!)).toContain(expected);
    stored.isGenerating = false;
    // the finished view takes over a frame or two later
    await frame();
    await frame();
    await flushPromises();
    expect(wrapper!.find('.prompt-result-streaming').exists()).toBe(false);
    expect(body().text()).toContain('First block.');
    expect(body().text()).toContain('more');
  });

  it('Stop ends the run and keeps what arrived, with no error', async () => {
    const controller = new AbortController();
    const { stored } = await show(record({ promptStyle: 'general', isGenerating: true, abortController: controller, text: ' Half an ans', originalText: ' Half an ans' }));
    await wrapper!.find('.prompt-result-stop').trigger('click');
    await frame();
    await frame();
    await flushPromises();
    expect(controller.signal.aborted).toBe(true);
    expect(stored.isGenerating).toBe(false);
    expect(wrapper!.find('.prompt-result-stop').exists()).toBe(false);
    expect(body().find('.prompt-result-view').text()).toBe('Half an ans');
    expect(body().find('.prompt-result-error').exists()).toBe(false);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { createI18n } from 'vue-i18n';
import messages from '../../../i18n';
import type { PromptRequest, PromptResultRecord } from '../../../lib/prompt/records';
import { useLayoutStore } from '../../../stores/layout';
import { usePromptsStore } from '../../../stores/prompts';
import AddPromptDialog from './AddPromptDialog.vue';
import { refinement, wizard, wizardStart } from './wizardState';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;
let prompts: ReturnType<typeof usePromptsStore>;
let layout: ReturnType<typeof useLayoutStore>;

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class { observe() {} unobserve() {} disconnect() {} });
  Element.prototype.scrollTo ??= () => {};
  pinia = createPinia();
  setActivePinia(pinia);
  prompts = usePromptsStore();
  prompts.initialise();
  prompts.models = [{ id: 'm1', name: 'Model One', type: 'cloud' }] as never;
  layout = useLayoutStore();
  Object.assign(wizard, wizardStart());
  refinement.value = null;
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

async function openWizard(modelId = 'm1') {
  layout.openAddPromptDialog(true, modelId);
  wrapper = mount(AddPromptDialog, {
    attachTo: document.body,
    global: { plugins: [Quasar, pinia, createI18n({ legacy: false, locale: 'en-US', messages })] },
  });
  await flushPromises();
}

const $ = (selector: string) => document.querySelector<HTMLElement>(selector);
const button = (selector: string) => $(selector) as HTMLButtonElement | null;
const nameField = () => $('.wizard-name input') as HTMLInputElement;
const textOf = (selector: string) => $(selector)?.textContent?.trim() ?? '';

async function click(el: Element | null | undefined) {
  if (!el) throw new Error('nothing to click');
  (el as HTMLElement).click();
  await flushPromises();
}

async function typeName(value: string) {
  const input = nameField();
  input.value = value;
  input.dispatchEvent(new Event('input'));
  await flushPromises();
}

const menuEntries = () => [...document.querySelectorAll('.wizard-refine-menu .q-item')].map((i) => i.textContent?.trim());

async function chooseRefiner(label: string) {
  await click($('.wizard-refine'));
  await click([...document.querySelectorAll('.wizard-refine-menu .q-item')].find((i) => i.textContent?.trim() === label));
}

async function chip(label: string) {
  await click([...document.querySelectorAll('.wizard-examples .q-chip')].find((c) => c.textContent?.trim() === label));
}

function addRefiner() {
  const refiner = prompts.addNewPrompt('m1', { promptName: 'Sharpen', promptType: 'general', systemPrompt: 'Improve the prompt.' });
  prompts.addPredefinedPrompt('Prompt Refiner', refiner.id);
  return refiner;
}

/** A run that streams `pieces` and, once released, ends with `final` (null: a failed run). */
function fakeRun(pieces: string[], final: Partial<PromptResultRecord> | null) {
  const seen: PromptRequest[] = [];
  let release!: () => void;
  const gate = new Promise<void>((r) => (release = r));
  vi.spyOn(prompts, 'runPrompt').mockImplementation(((request: PromptRequest) => {
    seen.push(request);
    const record = { request, prompt: request.prompt, text: '', originalText: '', meta: null, type: 'text', waitingForResponse: false, collapsed: false } as PromptResultRecord;
    return (async () => {
      let so = '';
      for (const p of pieces) {
        so += p;
        Object.assign(record, { text: so, originalText: so });
        request.onOutput?.(so, p, false, false, request, record);
      }
      await gate;
      return final ? Object.assign(record, final) : null;
    })();
  }) as never);
  return { seen, release };
}

describe('the wizard steps', () => {
  it('opens on the name step with the default name and names the model on the next step', async () => {
    await openWizard();
    expect(textOf('.add-prompt-dialog .text-h6')).toBe('Create New Prompt');
    expect(nameField().value).toBe('New Prompt');
    expect(button('.wizard-continue')!.disabled).toBe(false);
    expect($('.wizard-back')).toBeNull();
    await click($('.wizard-continue'));
    expect(textOf('.wizard-model-name')).toBe('Model One');
    expect($('.wizard-back')).not.toBeNull();
  });

  it.each([
    { name: '', step: 1, blocked: true, error: 'Prompt name is required' },
    { name: 'A', step: 1, blocked: true, error: '' },
    { name: 'Ab', step: 1, blocked: false, error: '' },
    { name: 'A', step: 2, blocked: true, error: '' },
    { name: 'Ab', step: 2, blocked: false, error: '' },
  ])('a name "$name" on step $step: Continue blocked $blocked', async ({ name, step, blocked, error }) => {
    await openWizard();
    await typeName(name);
    expect(textOf('.wizard-name .q-field__messages')).toBe(error);
    layout.addPromptDialogStep = step;
    await flushPromises();
    expect(button('.wizard-continue')!.disabled).toBe(blocked);
  });

  it.each([
    { name: '', blocked: true },
    { name: 'A', blocked: false },
  ])('on the last step a name "$name" blocks Create Prompt: $blocked', async ({ name, blocked }) => {
    await openWizard();
    await typeName(name);
    layout.addPromptDialogStep = 3;
    await flushPromises();
    expect($('.wizard-continue')).toBeNull();
    expect(button('.wizard-create')!.disabled).toBe(blocked);
  });

  it('goes back a step, and a change of step hides the model chooser and the examples', async () => {
    await openWizard();
    await click($('.wizard-continue'));
    await click($('.wizard-model-change'));
    await click($('.wizard-examples-toggle'));
    expect($('.wizard-model-select')).not.toBeNull();
    expect($('.wizard-examples')).not.toBeNull();
    await click($('.wizard-continue'));
    await click($('.wizard-back'));
    expect(layout.addPromptDialogStep).toBe(2);
    expect($('.wizard-model-select')).toBeNull();
    expect($('.wizard-examples')).toBeNull();
    expect(textOf('.wizard-model-name')).toBe('Model One');
  });
});

describe('creating the prompt', () => {
  it('from the context example: a general prompt tagged "context", not "input", and the dialog closes', async () => {
    await openWizard();
    await typeName('Echo');
    await click($('.wizard-continue'));
    await click($('.wizard-examples-toggle'));
    await chip('Empty Prompt with Context');
    expect($('.wizard-system-prompt')!.textContent).toContain('$context');
    await click($('.wizard-continue'));
    await click($('.wizard-create'));
    expect(layout.addPromptDialogOpened).toBe(false);
    const created = prompts.prompts.at(-1)!;
    expect(created).toMatchObject({
      title: 'Echo',
      modelId: 'm1',
      promptType: 'general',
      systemPrompt: 'Read the provided text and ... \n\n$context',
      userPrompt: '$textOrSelection',
      overrideSystemPrompt: true,
    });
    expect(created.info?.tags).toContain('context');
    expect(created.info?.tags).not.toContain('input');
  });

  it.each([
    { instructions: 'Tighten the prose.', overrides: true },
    { instructions: '', overrides: false },
  ])('instructions "$instructions" override the model default: $overrides', async ({ instructions, overrides }) => {
    await openWizard();
    layout.addPromptDialogSystemPrompt = instructions;
    layout.addPromptDialogStep = 3;
    await flushPromises();
    await click($('.wizard-create'));
    expect(prompts.prompts.at(-1)).toMatchObject({ systemPrompt: instructions, overrideSystemPrompt: overrides });
  });

  it('works on an empty prompt list and keeps the id of a model that is gone', async () => {
    prompts.prompts = [];
    await openWizard('vanished');
    await click($('.wizard-continue'));
    expect(textOf('.wizard-model-name')).toBe('');
    await click($('.wizard-continue'));
    await click($('.wizard-create'));
    expect(prompts.prompts).toHaveLength(1);
    expect(prompts.prompts[0].modelId).toBe('vanished');
  });

  it('the metadata of one use is there on the next', async () => {
    await openWizard();
    wizard.description = 'Shortens things';
    layout.addPromptDialogStep = 3;
    await flushPromises();
    await click($('.wizard-create'));
    wrapper!.unmount();
    await openWizard();
    expect(layout.addPromptDialogStep).toBe(1);
    layout.addPromptDialogStep = 3;
    await flushPromises();
    expect(($('.wizard-description textarea') as HTMLTextAreaElement).value).toBe('Shortens things');
  });
});

describe('refining the instructions', () => {
  it('without a refiner prompt offers only Edit..., which opens the prompt roles', async () => {
    await openWizard();
    await click($('.wizard-continue'));
    await click($('.wizard-refine'));
    expect(menuEntries()).toEqual(['Edit...']);
    const open = vi.spyOn(layout, 'openConfiguration').mockImplementation(() => undefined);
    await click([...document.querySelectorAll('.wizard-refine-menu .q-item')].at(-1));
    expect(open).toHaveBeenCalledWith('predefinedPrompts');
  });

  it('runs the refiner on the instructions and inserts its answer plain and unquoted', async () => {
    addRefiner();
    await openWizard();
    layout.addPromptDialogSystemPrompt = 'make it short';
    await click($('.wizard-continue'));
    const run = fakeRun(['"Shorten the text ', 'to one line."'], { text: '"Shorten the text to one line."', originalText: '"Shorten the text to one line."' });
    await click($('.wizard-refine'));
    expect(menuEntries()).toEqual(['Sharpen (Model One)', 'Edit...']);
    await click([...document.querySelectorAll('.wizard-refine-menu .q-item')][0]);
    expect(menuEntries()).toEqual([]);
    expect(run.seen[0]).toMatchObject({ prompt: { title: 'Sharpen' }, text: 'make it short', appendContext: null, silent: true, forceBypassMoreParameters: true });
    // streaming: the card and a spinner show, the instructions are untouched
    expect(textOf('.wizard-refinement .prompt-result-body')).toContain('Shorten the text to one line.');
    expect($('.wizard-refinement .q-spinner')).not.toBeNull();
    expect($('.wizard-spinning')).not.toBeNull();
    run.release();
    await flushPromises();
    expect($('.wizard-refinement .q-spinner')).toBeNull();
    expect($('.wizard-spinning')).toBeNull();
    expect(layout.addPromptDialogSystemPrompt).toBe('make it short');
    await click($('.wizard-refinement .prompt-result-insert'));
    expect(layout.addPromptDialogSystemPrompt).toBe('Shorten the text to one line.');
    expect($('.wizard-system-prompt')!.textContent).toContain('Shorten the text to one line.');
  });

  it.each([
    { name: 'a failed run', final: null },
    { name: 'a run that ends with an error', final: { error: 'The model is busy', text: '' } },
  ])('after $name the instructions stay and the button stops spinning', async ({ final }) => {
    addRefiner();
    await openWizard();
    await click($('.wizard-continue'));
    const run = fakeRun(['Half'], final);
    await chooseRefiner('Sharpen (Model One)');
    run.release();
    await flushPromises();
    expect($('.wizard-refinement')).toBeNull();
    expect($('.wizard-spinning')).toBeNull();
    expect(layout.addPromptDialogSystemPrompt).toBe('Perform the task to the best of your ability');
  });

  it('runs one refinement at a time', async () => {
    addRefiner();
    await openWizard();
    await click($('.wizard-continue'));
    const run = fakeRun(['Better'], { text: 'Better words.', originalText: 'Better words.' });
    await chooseRefiner('Sharpen (Model One)');
    // the menu cannot be opened again while it runs, and a refiner chosen from it anyway is not run
    expect(button('.wizard-refine')!.disabled).toBe(true);
    wizard.refineMenuOpen = true;
    await flushPromises();
    await click([...document.querySelectorAll('.wizard-refine-menu .q-item')][0]);
    expect(run.seen).toHaveLength(1);
    run.release();
    await flushPromises();
    expect(button('.wizard-refine')!.disabled).toBe(false);
  });

  it('closing the card drops the result', async () => {
    addRefiner();
    await openWizard();
    await click($('.wizard-continue'));
    const run = fakeRun(['Better words.'], { text: 'Better words.', originalText: 'Better words.' });
    await chooseRefiner('Sharpen (Model One)');
    run.release();
    await flushPromises();
    await click([...document.querySelectorAll('.wizard-refinement .q-btn')].find((b) => b.querySelector('.mdi-close')));
    expect($('.wizard-refinement')).toBeNull();
    expect(refinement.value).toBeNull();
  });
});

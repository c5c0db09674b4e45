// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import type { ProjectFile } from '../../lib/types';
import PromptActionDialog from './PromptActionDialog.vue';

let pinia: Pinia;
let wrapper: VueWrapper | null = null;

beforeEach(() => {
  pinia = createPinia();
  setActivePinia(pinia);
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
});

const characters = { label: 'Characters', color: 'red' };

function page(content: string): ProjectFile {
  return {
    id: 'p1', title: 'Cast', content, order: 0, icon: null, expanded: false, synopsis: '', note: '', state: null, labels: [], view: 'text',
    children: [], parentId: null, deletedAt: null, previousParentId: null, isStatic: false, settings: { contextType: characters },
  };
}

async function addToContext(content: string, answer: string) {
  const files = useFilesStore();
  files.files = [page(content)];
  const layout = useLayoutStore();
  layout.openPromptActionDialog({ title: 'Add', type: 'Add to Context', typeParameter: 'Characters' }, { text: answer, originalText: answer });
  wrapper = mount(PromptActionDialog, { attachTo: document.body, global: { plugins: [Quasar, pinia] } });
  await flushPromises();
  return { files, layout };
}

const clickButton = async (label: string) => {
  const button = [...document.querySelectorAll('.action-file .q-btn')].find((b) => b.textContent?.trim() === label) as HTMLElement;
  button.click();
  await flushPromises();
};

describe('adding a result to a page with a context', () => {
  it.each([
    { button: 'Append', content: '', expected: '<p>A <strong>brave</strong> keeper.</p>' },
    { button: 'Append', content: '<p>Old</p>', expected: '<p>Old</p><p>A <strong>brave</strong> keeper.</p>' },
    { button: 'Replace', content: '', expected: '<p>A <strong>brave</strong> keeper.</p>' },
    { button: 'Replace', content: '<p>Old</p>', expected: '<p>A <strong>brave</strong> keeper.</p>' },
  ])('$button on a page holding "$content" writes the rendered answer', async ({ button, content, expected }) => {
    const { files, layout } = await addToContext(content, 'A **brave** keeper.');
    expect(document.querySelector('.action-result')!.innerHTML).toContain('<strong>brave</strong>');
    await clickButton(button);
    expect(files.files[0].content).toBe(expected);
    expect(files.files[0].dirty).toBe(true);
    expect(layout.promptActionDialogOpen).toBe(false);
  });

  it('never writes markup from the answer into the page', async () => {
    const { files } = await addToContext('', '<img src=x onerror=alert(1)> hi');
    await clickButton('Replace');
    expect(files.files[0].content).toBe('<p>&lt;img src=x onerror=alert(1)&gt; hi</p>');
  });
});

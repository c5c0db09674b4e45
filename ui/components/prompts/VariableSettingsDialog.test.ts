// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia, type Pinia } from 'pinia';
import { Quasar } from 'quasar';
import type { ProjectRecord, ProjectVariable } from '../../lib/types';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import VariableSettingsDialog from './VariableSettingsDialog.vue';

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

const record = (variables?: ProjectVariable[]) =>
  ({
    projectName: 'Pier',
    projectId: 'pier-1',
    data: { projectId: 'pier-1', projectName: 'Pier', projectSettings: { syncToCloud: false }, files: [{ id: 'p', title: 'Page', parentId: null }], ...(variables ? { variables } : {}) },
    userSettings: {},
  }) as unknown as ProjectRecord;

const shownTitles = () => [...document.querySelectorAll('.variable-entry .q-item__label:not(.q-item__label--caption)')].map((l) => l.textContent?.trim());

describe('the project variables after the project is read again', () => {
  it.each([
    ['a record without variables keeps the ones shown', undefined, ['Mood', 'Pace']],
    ['a record with its own variables shows those', [{ title: 'Weather', value: 'rain' }], ['Weather']],
    ['a record with an empty list shows none', [], []],
  ])('%s', async (_name, next, titles) => {
    const files = useFilesStore();
    await files.loadProject(record([{ title: 'Mood', value: 'dark' }, { title: 'Pace', value: 'slow' }]), false, false);
    await files.loadProject(record(next as ProjectVariable[] | undefined), false, false);
    wrapper = mount(VariableSettingsDialog, { attachTo: document.body, global: { plugins: [Quasar, pinia], stubs: { WritingStyleSelector: true } } });
    useLayoutStore().setVariableSettingsOpen(true);
    await flushPromises();
    expect(document.querySelector('.variable-settings-dialog')?.textContent).toContain('Project Variables');
    expect(shownTitles()).toEqual(titles);
  });
});

describe('deleting a variable', () => {
  it('leaves the next one folded as it was, not opened as the deleted one was', async () => {
    const files = useFilesStore();
    files.variables = [{ title: 'Mood', value: 'dark' }, { title: 'Pace', value: 'slow' }];
    wrapper = mount(VariableSettingsDialog, { attachTo: document.body, global: { plugins: [Quasar, pinia], stubs: { WritingStyleSelector: true } } });
    useLayoutStore().setVariableSettingsOpen(true);
    await flushPromises();
    const entries = () => [...document.querySelectorAll<HTMLElement>('.variable-entry')];
    entries()[0].querySelector<HTMLElement>('.q-item')!.click();
    await flushPromises();
    expect(entries().map((e) => e.classList.contains('q-expansion-item--expanded'))).toEqual([true, false]);
    entries()[0].querySelector<HTMLElement>('.variable-delete')!.click();
    await flushPromises();
    expect(shownTitles()).toEqual(['Pace']);
    expect(entries().map((e) => e.classList.contains('q-expansion-item--expanded'))).toEqual([false]);
  });
});

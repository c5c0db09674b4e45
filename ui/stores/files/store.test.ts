// @vitest-environment jsdom
// The composed store: lifecycle and tree operations over the real "prompts" store and the browser.
import { beforeEach, describe, expect, it } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { ProjectRecord } from '../../lib/types';
import { useFilesStore } from '../files';
import { usePromptsStore } from '../prompts';
import { RECENT_FILES_KEY } from './lifecycle';

beforeEach(() => {
  setActivePinia(createPinia());
  window.localStorage.clear();
});

const storyRecord = () =>
  ({ projectName: 'Store Story', projectId: 'store-1', data: { projectType: 'story', projectSettings: { syncToCloud: false } }, userSettings: {} }) as unknown as ProjectRecord;

describe('store "files"', () => {
  it('makes a project from a template with the prompt engine and keeps its pages saveable', async () => {
    const files = useFilesStore();
    const prompts = usePromptsStore();
    await files.loadProject(storyRecord(), true);
    expect(files.files.map((p) => p.title)).toEqual(['Manuscript', 'Characters', 'Places', 'Notes', 'Research', 'Trash Bin']);
    expect(prompts.contextTypes.map((c) => c.label)).toEqual(expect.arrayContaining(['Manuscript', 'Characters', 'Places', 'Notes', 'Research']));
    expect(files.selectedFile?.title).toBe('Manuscript');
    expect(window.history.state).toEqual({ fileId: files.selectedFile!.id });

    const hero = await files.addFile('Hero', files.getFile('b3210697-5099-4a03-a574-9873f17eaae7'));
    expect(hero.icon).toBe('mdi-account-box-outline');
    expect(files.getDirtyFiles().map((p) => p.title)).toContain('Hero');

    const record = files.getProject();
    expect(Object.keys(record)).toEqual(['projectName', 'projectId', 'data', 'userSettings']);
    expect(record.userSettings).toEqual(prompts.getUserProjectSettings());
    expect(record.data.files!.map((p) => p.title)).toContain('Hero');
  });

  it('downloads the project in a browser and keeps the recent list in local storage', async () => {
    const files = useFilesStore();
    await files.loadProject(storyRecord(), true);
    const clicked: string[] = [];
    const click = HTMLAnchorElement.prototype.click;
    const createObjectURL = URL.createObjectURL;
    const revokeObjectURL = URL.revokeObjectURL;
    URL.createObjectURL = () => 'blob:project';
    URL.revokeObjectURL = () => {};
    HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    };
    try {
      expect(await files.saveProjectDataToFile()).toBe('store_story.tolva');
    } finally {
      HTMLAnchorElement.prototype.click = click;
      URL.createObjectURL = createObjectURL;
      URL.revokeObjectURL = revokeObjectURL;
    }
    expect(clicked).toEqual(['store_story.tolva']);
    expect(files.getDirtyFiles()).toEqual([]);

    files.addRecentProjectDataFile('/a.tolva');
    expect(window.localStorage.getItem(RECENT_FILES_KEY)).toBe('["/a.tolva"]');
    const again = useFilesStore();
    again.recentProjectDataFiles = [];
    again.loadLocalSettings();
    expect(again.recentProjectDataFiles).toEqual(['/a.tolva']);
  });
});

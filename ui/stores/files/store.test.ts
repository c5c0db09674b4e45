// @vitest-environment jsdom
// The composed store: lifecycle and tree operations over the real "prompts" store and the browser.
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import llamaTokenizer from 'llama-tokenizer-js';
import { loadTokenizer, TOKEN_PIECE_CHARS } from '../../lib/text/tokens';
import { createPinia, setActivePinia } from 'pinia';
import type { ProjectRecord } from '../../lib/types';
import { useFilesStore } from '../files';
import { usePromptsStore } from '../prompts';
import { RECENT_FILES_KEY } from './lifecycle';

beforeAll(() => loadTokenizer());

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

describe('opening a project with a 20 MB page while another project is open', () => {
  const record = (projectId: string, content: string) =>
    ({
      projectName: projectId,
      projectId,
      data: { projectId, projectName: projectId, projectSettings: { syncToCloud: false }, files: [{ id: `${projectId}-page`, title: 'Page', content, parentId: null, order: 0 }], variables: [] },
      userSettings: {},
    }) as unknown as ProjectRecord;

  it("counts the open page's tokens in pieces, each character once, never the whole page at a time", async () => {
    const files = useFilesStore();
    const prompts = usePromptsStore();
    await files.loadProject(record('small', '<p>A short page.</p>'));
    await prompts.updateTokens();

    // no two pieces alike: a count remembers the pieces it has met
    const content = Array.from({ length: 512 * 1024 }, (_, i) => `<p>It rained on the pier, night ${i}. </p>`).join('');
    expect(content.length).toBeGreaterThanOrEqual(20 * 1024 * 1024);
    // the tokenizer itself is not under test here: what it is given is
    const pieces: number[] = [];
    const encode = vi.spyOn(llamaTokenizer, 'encode').mockImplementation((text: string) => {
      pieces.push(text.length);
      return [1];
    });
    try {
      await files.loadProject(record('big', content));
      expect(files.selectedFile?.content.length).toBe(content.length);
      // the switch itself tokenizes nothing; the editor asks for the count afterwards
      expect(pieces).toEqual([]);
      await prompts.updateTokens();
    } finally {
      encode.mockRestore();
    }
    expect(Math.max(...pieces)).toBeLessThanOrEqual(TOKEN_PIECE_CHARS);
    expect(pieces.reduce((sum, n) => sum + n, 0)).toBe(content.length);
    expect(prompts.currentTokensCount).toBe(pieces.length);
  });
});

// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import { useFilesStore } from '../../stores/files';
import { useLayoutStore } from '../../stores/layout';
import { progressCaption, quickSave } from './layoutLifecycle';
import { runPromptByShortcut } from './shortcuts';
import { usePromptsStore } from '../../stores/prompts';

beforeEach(() => setActivePinia(createPinia()));

describe('the quick save', () => {
  function openProject(syncToCloud: boolean | undefined) {
    const files = useFilesStore();
    files.projectId = 'p1';
    files.projectName = 'Novel';
    files.projectSettings = (syncToCloud === undefined ? {} : { syncToCloud }) as never;
    const local = vi.spyOn(files, 'quickSaveLocalProject').mockResolvedValue(null);
    const sync = vi.spyOn(files, 'syncProjectToCloud').mockResolvedValue(undefined);
    return { files, local, sync };
  }

  it.each([
    ['a local project', false, false, ['local']],
    ['a local project while the project selection is open', false, true, []],
    ['a cloud project', true, false, ['sync']],
    ['a cloud project while the project selection is open', true, true, ['sync']],
    ['a project whose settings lack the flag', undefined, false, ['sync']],
  ] as const)('for %s', async (_name, syncToCloud, selectionOpen, expected) => {
    const { local, sync } = openProject(syncToCloud);
    useLayoutStore().projectSelectionDialogOpen = selectionOpen;
    await quickSave(false);
    const done = [...(local.mock.calls.length ? ['local'] : []), ...(sync.mock.calls.length ? ['sync'] : [])];
    expect(done).toEqual(expected);
  });

  it('does nothing without an open project', async () => {
    const { files, local, sync } = openProject(false);
    files.projectId = null;
    await quickSave(false);
    expect(local.mock.calls.length + sync.mock.calls.length).toBe(0);
  });

  it('reports a failure to the caller', async () => {
    const { sync } = openProject(true);
    sync.mockRejectedValueOnce(new Error('offline'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(quickSave(true)).rejects.toThrow('offline');
  });
});

describe('the update progress caption', () => {
  it.each([
    [0, 1000, '0%'],
    [333, 1000, '33%'],
    [1000, 1000, '100%'],
    [2048, null, '2 KB'],
    [2048, 0, '2 KB'],
  ])('%d of %s bytes reads %s', (received, total, expected) => {
    expect(progressCaption(received, total)).toBe(expected);
  });
});

describe('running a prompt by shortcut', () => {
  it('runs the prompt with that number, and nothing when none has it', async () => {
    const prompts = usePromptsStore() as unknown as {
      prompts: { id: string; settings: { keyboardShortcut?: number } }[];
      runPrompt: (request: unknown) => unknown;
    };
    prompts.prompts = [
      { id: 'a', settings: { keyboardShortcut: 2 } },
      { id: 'b', settings: { keyboardShortcut: 0 } },
    ];
    const run = vi.fn();
    prompts.runPrompt = run;
    await runPromptByShortcut(3);
    expect(run).not.toHaveBeenCalled();
    await runPromptByShortcut(0, true);
    expect(run).toHaveBeenCalledWith(expect.objectContaining({ prompt: expect.objectContaining({ id: 'b' }), forceBypassMoreParameters: true }));
  });
});

// @vitest-environment jsdom
// The export dialog in the desktop app: the save dialog chooses the file, the shell writes it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mount, type VueWrapper } from '@vue/test-utils';
import { createPinia, setActivePinia } from 'pinia';
import { Dialog, Notify, Quasar } from 'quasar';
import type { ProjectFile } from '../../lib/types';
import { createDocumentNode } from '../../lib/pageTree';

const shell = vi.hoisted(() => ({
  pickSavePath: vi.fn<(options: unknown) => Promise<string | null>>(),
  writeTextFileAt: vi.fn<(path: string, text: string) => Promise<void>>(),
  downloadBlob: vi.fn(),
}));

vi.mock('../../services/shell', async (original) => ({
  ...(await original<typeof import('../../services/shell')>()),
  runsInDesktopApp: () => true,
  ...shell,
}));

const { default: ExportDialog } = await import('./ExportDialog.vue');
const { useLayoutStore } = await import('../../stores/layout');

let wrapper: VueWrapper | null = null;
let notified: string[] = [];

function tree(): ProjectFile {
  const root = createDocumentNode('Book <i>');
  const child = createDocumentNode('Part');
  child.content = '<p>text</p>';
  child.parentId = root.id;
  root.children = [child];
  return root;
}

async function openOn(file: ProjectFile) {
  const pinia = createPinia();
  setActivePinia(pinia);
  wrapper = mount(ExportDialog, { attachTo: document.body, global: { plugins: [[Quasar, { plugins: { Notify, Dialog } }], pinia] } });
  vi.spyOn(Notify, 'create').mockImplementation((options) => {
    notified.push(String((options as { message?: string }).message));
    return () => undefined;
  });
  const layout = useLayoutStore();
  layout.exportDialogFile = file;
  layout.exportDialogOpen = true;
  await vi.waitFor(() => expect(document.body.textContent).toContain('Book <i> Export'));
}

const exportButton = () => [...document.body.querySelectorAll('button')].find((b) => b.textContent?.includes('Export'))!;

async function pressExport() {
  exportButton().click();
  await vi.waitFor(() => expect(shell.pickSavePath).toHaveBeenCalled());
  await vi.waitFor(() => expect(exportButton().querySelector('.q-spinner')).toBeNull());
}

beforeEach(() => {
  notified = [];
  shell.pickSavePath.mockReset();
  shell.writeTextFileAt.mockReset().mockResolvedValue();
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('exporting in the desktop app', () => {
  it.each([
    ['the writer picks a file', '/home/w/book.html', null, ['/home/w/book.html'], []],
    ['the writer cancels', null, null, [], []],
    ['the write fails', '/readonly/book.html', new Error('Permission denied'), ['/readonly/book.html'], ['Export failed. Please try again.']],
  ])('%s', async (_label, path, writeError, writtenTo, messages) => {
    const file = tree();
    const before = JSON.stringify(file);
    shell.pickSavePath.mockResolvedValue(path);
    if (writeError) shell.writeTextFileAt.mockRejectedValue(writeError);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await openOn(file);

    await pressExport();

    expect(shell.pickSavePath).toHaveBeenCalledWith({ filters: [{ name: 'HTML', extensions: ['html'] }], defaultPath: 'Tolvane_Export.html' });
    await vi.waitFor(() => expect(notified).toEqual(messages));
    expect(shell.writeTextFileAt.mock.calls.map((c) => c[0])).toEqual(writtenTo);
    if (writtenTo.length) {
      const written = shell.writeTextFileAt.mock.calls[0][1];
      expect(written).toMatch(/^<!DOCTYPE html>/);
      expect(written).toContain('Book &lt;i&gt;</span>');
      expect(written).toContain('<span class="title is-size-2">Part</span></div><div><p>text</p></div>');
    }
    expect(shell.downloadBlob).not.toHaveBeenCalled();
    // usable again at once, still open, and the pages are as they were
    expect(exportButton().hasAttribute('disabled')).toBe(false);
    expect(useLayoutStore().exportDialogOpen).toBe(true);
    expect(JSON.stringify(file)).toBe(before);
  });
});

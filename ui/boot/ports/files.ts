// What the lifecycle and tree operations of the store "files" reach outside the store: the shell,
// the browser, the backend, the notifications and the other stores. Looked up when used, so the
// stores can be made in any order.
import {
  downloadBlob,
  pickBrowserFile,
  pickOpenPath,
  pickSavePath,
  readTextFileAt,
  runsInDesktopApp,
  writeTextFileAt,
} from '../../services/shell';
import { apiGetProject, showNotification } from '../../services/backend';
import { identityAuth } from '../../services/identity';
import { usePromptsStore } from '../../stores/prompts';
import { useEditorStore } from '../../stores/editor';
import { getActivePinia } from 'pinia';
import type { LifecyclePorts } from '../../stores/files/lifecycle';
import type { LifecycleReads } from '../../stores/files.ports';
import type { NotifyKind, TreeOperationPorts } from '../../stores/files/operations';

export function notifyTop(kind: NotifyKind, message: string): void {
  showNotification({ color: kind, message, position: 'top' });
}

const currentUser = () => identityAuth()?.currentUser ?? null;

/**
 * Ports of the tree operations. Page deletions reach the backend through the cloud
 * synchronisation, and the leave guard is its too: the store puts those two in.
 */
export function treeOperationPorts(): Omit<TreeOperationPorts, 'saveProjectFiles' | 'armLeaveGuard'> {
  return {
    notify: notifyTop,
    defaultFileTemplate: () => usePromptsStore().defaultFileTemplate,
    now: () => Date.now(),
  };
}

/**
 * Ports of the lifecycle. The optional ones (cloud synchronisation, project hub, pack import)
 * are put in by the store beside the groups that provide them.
 */
export function lifecyclePorts(reads: LifecycleReads): Omit<LifecyclePorts, 'storage'> {
  return {
    ...reads,
    prompts: {
      restoreDefaultSettings: () => usePromptsStore().restoreDefaultSettings(),
      applySettings: (blob) => usePromptsStore().applySettings(blob),
      getUserProjectSettings: (withoutEtag) => usePromptsStore().getUserProjectSettings(withoutEtag),
      addContextType: (label, color) => {
        usePromptsStore().addContextType(label, color);
      },
    },
    notify: notifyTop,
    desktop: runsInDesktopApp,
    pickOpenPath,
    pickSavePath,
    readTextFileAt: (path) => readTextFileAt(path),
    writeTextFileAt: (path, text) => writeTextFileAt(path, text),
    downloadText: (text, fileName, type) => downloadBlob(text, fileName, type),
    async pickTextFile(accept) {
      const file = await pickBrowserFile(accept);
      return file ? { name: file.name, text: await file.text() } : null;
    },
    history: {
      // the URL stays as it is: the router keeps its place in the hash
      replace: (entry) => window.history.replaceState(entry, ''),
      push: (entry) => window.history.pushState(entry, ''),
    },
    signedIn: () => currentUser() !== null,
    fetchCloudProject: (projectId) => apiGetProject(currentUser(), projectId),
    editor: {
      selectTitle() {
        const ref = useEditorStore().titleRef as { value?: HTMLInputElement | null } | HTMLInputElement | null;
        const input = ref && 'value' in ref && typeof ref.value === 'object' ? ref.value : (ref as HTMLInputElement | null);
        input?.focus?.();
        input?.select?.();
      },
      clearAutoComplete() {
        const editor = useEditorStore();
        if (editor.autoCompleteText) editor.setAutoCompleteText('');
      },
    },
    // read from the layout store's state: that store loads the component pack, which needs a window
    projectSelectionDialogOpen: () => {
      const layout = getActivePinia()?.state.value['layout'] as { projectSelectionDialogOpen?: boolean } | undefined;
      return layout?.projectSelectionDialogOpen === true;
    },
  };
}

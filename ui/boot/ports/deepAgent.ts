// Binds the store "deepAgent" to the application: the identity token, the event stream, the open
// project's writing style and page, and the layout's chat panel.
import { streamServerSentEvents } from '../../services/deepAgentStream';
import { getIdToken } from '../../services/cloudApi';
import { resolveVariable } from '../../lib/prompt/placeholders';
import { useFilesStore } from '../../stores/files';
import { activeLayoutStore } from './layoutLookup';
import type { DeepAgentPorts } from '../../stores/deepAgent';

export function createDeepAgentPorts(): DeepAgentPorts {
  return {
    idToken: () => getIdToken(),
    stream: streamServerSentEvents,
    writingStyle: () => resolveVariable('WritingStyle', useFilesStore().variables) ?? '',
    contextInfo: () => {
      const files = useFilesStore();
      const page = files.selectedFile;
      return page ? 'User has currently opened this file: ' + (files.getFileNameAndFileNameWithPath(page) ?? page.title) : '';
    },
    openChatPanel: () => {
      // the app's frame made the layout store; this module loads without a window
      const layout = activeLayoutStore();
      if (!layout) return console.error('[DeepAgent] The layout is not available');
      layout.currentChatAgentMode = 'deep-agent';
      layout.currentRightMenuView = 'agentChat';
      layout.notifyNewChat();
    },
    now: () => Date.now(),
  };
}

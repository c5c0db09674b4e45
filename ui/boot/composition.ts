// The composition root: the one place that knows every store. Each store declares what it takes
// from the rest of the application as a typed port beside it (`stores/<store>.ports.ts`, or the
// `…Ports` slot in the store's file) and imports no other store, component or boot module; this
// module fills those ports from the other stores and the views' services (the notifier, the
// save-conflict dialog, the guided tour, the shell) and is run once at start, before any store
// is made. The builders of the larger ports live in ./ports/, one file per store.
import { promptsPorts } from '../stores/prompts.ports';
import { filesPorts } from '../stores/files.ports';
import { aiAgentPorts } from '../stores/aiAgent.ports';
import { promptAgentPorts } from '../stores/promptAgent.ports';
import { deepAgentPorts } from '../stores/deepAgent';
import { layoutPorts } from '../stores/layout.ports';
import { hubImportPorts, importPacksForNewProject } from '../stores/hubImport';
import { sharingPorts } from '../stores/promptSharing';
import { usePromptsStore } from '../stores/prompts';
import { cloudPorts } from './ports/filesCloud';
import { lifecyclePorts, treeOperationPorts } from './ports/files';
import { createModelRemovalPorts, createRunPorts, setProjectAgentHandler } from './ports/promptsRun';
import { createChatPorts, createToolPorts } from './ports/aiAgentChat';
import { createProjectAgentPorts } from './ports/projectAgents';
import { createDeepAgentPorts } from './ports/deepAgent';
import { createHubImportPorts } from './ports/hubImport';
import { createSharingPorts } from './ports/promptSharing';

export function installStorePorts(): void {
  filesPorts.install({
    treeOperations: treeOperationPorts,
    lifecycle: lifecyclePorts,
    cloud: cloudPorts,
    importPacks: (packIds) => importPacksForNewProject(packIds),
  });
  promptsPorts.install({ run: createRunPorts, modelRemoval: createModelRemovalPorts });
  aiAgentPorts.install({
    tools: createToolPorts,
    chat: createChatPorts,
    projectAgents: createProjectAgentPorts,
    takeProjectAgentConfirmations: setProjectAgentHandler,
  });
  promptAgentPorts.install({
    getAgent: (id) => usePromptsStore().promptAgents.find((agent) => agent.id === id),
    promptInternalStreaming: (request) => usePromptsStore().promptInternalStreaming(request),
    calculateDiffs: (request, result) => usePromptsStore().calculateDiffs(request, result),
  });
  deepAgentPorts.install(createDeepAgentPorts());
  // the tour brings driver.js: loaded when first started
  layoutPorts.install({
    startTour: (code, onDone) => import('../components/account/guidedTour').then(({ startTour }) => startTour(code, onDone)),
  });
  hubImportPorts.install(createHubImportPorts());
  sharingPorts.install(createSharingPorts());
}

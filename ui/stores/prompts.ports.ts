// What the store "prompts" takes from the rest of the application: the run pipeline reaches the
// pages, the editor, the layout, the keys and the engines; the model removal asks and deletes.
// The composition root (ui/boot/composition.ts) fills these at start; a test installs plain objects.
import { portSlot } from '../lib/portSlot';
import type { EngineDeps } from '../services/engines/context';
import type { PromptsState } from './prompts/state';
import type { RunPorts } from './prompts/run';
import type { ModelRemovalPorts } from './prompts/localModels';

export interface PromptsPorts {
  /** Made at the first run; `pushLastPrompt` records each request in the store's console. */
  run(state: PromptsState, pushLastPrompt: EngineDeps['pushLastPrompt']): RunPorts;
  modelRemoval(): ModelRemovalPorts;
}

export const promptsPorts = portSlot<PromptsPorts>('Prompts');

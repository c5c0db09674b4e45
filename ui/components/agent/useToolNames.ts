// Page and prompt titles by id, for the chat's tool texts.
import { useFilesStore } from '../../stores/files';
import { usePromptsStore } from '../../stores/prompts';
import type { NameLookup } from '../../lib/agent/toolLabels';

export function useToolNames(): NameLookup {
  const files = useFilesStore();
  const prompts = usePromptsStore();
  return {
    pageTitle: (id) => files.getFile(id)?.title,
    promptTitle: (id) => prompts.prompts.find((p) => p.id === id)?.title,
  };
}

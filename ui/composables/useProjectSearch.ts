// Search over the open project's pages (the agent's search tool and queryFiles use it).
import { useFilesStore } from '../stores/files';
import { searchProjectFiles } from '../lib/search/projectSearch';

type SearchArguments = Parameters<typeof searchProjectFiles> extends [unknown, ...infer Rest] ? Rest : never;

export function useProjectSearch() {
  const store = useFilesStore();
  return {
    searchFiles: (...args: SearchArguments) => searchProjectFiles(store, ...args),
  };
}

// Read-only actions of the store "files" over its page tree.
import type { ProjectFile } from '../../lib/types';
import { findNodeById, flattenNodes } from '../../lib/pageTree';
import * as queries from '../../lib/pageQueries';
import { encodeTokens } from '../../lib/text/tokens';
import { searchProjectFiles } from '../../lib/search/projectSearch';
import type { FilesState } from './state';

export interface QueryOptions {
  searchType?: string;
  maxResults?: number;
  threshold?: number;
}

export function createFilesReadActions(state: FilesState) {
  function initialiseParents(list: ProjectFile[], parent: ProjectFile | null): void {
    for (const page of list ?? []) {
      page.parent = parent;
      if (page.children?.length) initialiseParents(page.children, page);
    }
  }

  function getFile(id: string): ProjectFile | null | undefined {
    return findNodeById(state.files, id);
  }

  function getDirtyFiles(): ProjectFile[] {
    return flattenNodes(state.files).filter((page) => page.dirty);
  }

  function getContextFiles(label: string): ProjectFile[] {
    return queries.getContextFiles(state.files, label);
  }

  function queryFiles(
    test: ((page: ProjectFile) => boolean) | string,
    list: ProjectFile[] = state.files,
    recursive = false,
    search = false,
    options: QueryOptions = {},
  ): unknown[] {
    if (search && typeof test === 'string') {
      return searchProjectFiles(
        { files: state.files, getContextFiles },
        test,
        options.searchType || 'all',
        true,
        options.maxResults || 50,
        options.threshold || 0.3,
        true,
        null,
      ) as unknown[];
    }
    if (typeof test !== 'function') return [];
    const pages = recursive ? flattenNodes(list) : list ?? [];
    return pages.filter(test);
  }

  return {
    initialiseParents,
    getFile,
    getAllFileParents: queries.getAllFileParents,
    getDirtyFiles,
    getFileNameWithPath: queries.getFileNameWithPath,
    getFileNameAndFileNameWithPath: queries.getFileNameAndFileNameWithPath,
    getTextWords: queries.getTextWords,
    getNestedWordsCount: queries.getNestedWordsCount,
    getCurrentTextWords: (): number => (state.selectedFile ? queries.countWords(state.selectedFile) : 0),
    getCurrentTextTokens: (): number[] | undefined =>
      state.selectedFile ? encodeTokens(state.selectedFile.content ?? '') : undefined,
    queryFiles,
    getContextFiles,
    getContextText: (label: string): string => queries.getContextText(state.files, label),
    getContextSummary: (label: string): string => queries.getContextSummary(state.files, label),
    getTemporaryFileMetaProperty(page: ProjectFile | null | undefined, key: string): unknown {
      if (!page) return undefined;
      return state.temporaryFileMeta[page.id]?.[key];
    },
    setTemporaryFileMetaProperty(page: ProjectFile | null | undefined, key: string, value: unknown): void {
      if (!page) return;
      (state.temporaryFileMeta[page.id] ??= {})[key] = value;
    },
  };
}

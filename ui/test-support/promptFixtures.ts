// Small fakes of the project and the editor for the construction tests.
import type { EditorTexts, PageInfo, ProjectTexts } from '../lib/prompt/sources';
import type { TextTools } from '../lib/prompt/textTools';
import type { ProjectVariable } from '../lib/prompt/records';

/** Strips tags so tests can see where a conversion to plain text happened. */
export const tagStrippingTools: TextTools = {
  htmlToPlainText: (t) => t.replace(/<[^>]+>/g, ''),
  htmlToPromptText: (t) => t.replace(/<\/?p>/g, ''),
  takeTextTail: (t, n) => (t.length <= n ? t : '... ' + t.slice(t.length - n)),
  takeTextHead: (t, n) => (t.length <= n ? t : t.slice(0, n) + ' ...'),
  expandFileMentions: (t) => t,
};

export function page(id: string, title: string, content = '', synopsis = '', children: PageInfo[] = []): PageInfo {
  return { id, title, content, synopsis, children };
}

export function project(over: Partial<ProjectTexts> & { pages?: PageInfo[]; variables?: ProjectVariable[] } = {}): ProjectTexts {
  const all: PageInfo[] = [];
  const walk = (ps: PageInfo[]) => ps.forEach((p) => (all.push(p), walk(p.children ?? [])));
  walk(over.pages ?? []);
  return {
    selectedFile: over.selectedFile ?? null,
    variables: over.variables ?? [],
    contextTypes: over.contextTypes ?? [],
    getFile: (id) => all.find((p) => p.id === id) ?? null,
    getContextText: over.getContextText ?? (() => ''),
    getContextSummary: over.getContextSummary ?? (() => ''),
    fileName: (p) => p.title ?? '',
  };
}

export function editor(doc: { before: string; selected: string; after: string }): EditorTexts {
  return {
    hasSelection: () => doc.selected.length > 0,
    selectedText: () => (doc.selected ? doc.selected : null),
    nodeBefore: () => 'NB',
    nodeAfter: () => 'NA',
    nodeParent: () => 'NP',
    markdownBefore: () => doc.before,
    markdownAfter: () => doc.after,
    documentMarkdown: () => doc.before + doc.selected + doc.after,
    textAround: (a, b) => {
      const all = doc.before + doc.selected + doc.after;
      const start = Math.max(0, doc.before.length - a);
      const end = Math.min(all.length, doc.before.length + doc.selected.length + b);
      return all.slice(start, end);
    },
  };
}

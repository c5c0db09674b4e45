import type { ProjectVariable } from './records';

/** A page as the prompt engine reads it. */
export interface PageInfo {
  id: string;
  title?: string;
  content?: string;
  synopsis?: string;
  state?: unknown;
  labels?: unknown[];
  icon?: string | null;
  settings?: { contextType?: { label?: string } | null };
  children?: PageInfo[];
}

export interface ContextTypeLabel {
  label: string;
  color?: string;
}

/** What the project offers a prompt run (the store "files" and the prompts store's lists). */
export interface ProjectTexts {
  selectedFile: PageInfo | null;
  variables: ProjectVariable[];
  contextTypes: ContextTypeLabel[];
  getFile(id: string): PageInfo | null | undefined;
  /** Every page of a context type as "### FILE name: markdown" blocks. */
  getContextText(label: string): string;
  getContextSummary(label: string): string;
  /** The page's name as prompts show it. */
  fileName(page: PageInfo): string;
}

/** The live editor's texts; null when no editor is open. */
export interface EditorTexts {
  hasSelection(): boolean;
  selectedText(): string | null;
  nodeBefore(): string;
  nodeAfter(): string;
  nodeParent(): string;
  markdownBefore(): string;
  markdownAfter(): string;
  documentMarkdown(): string;
  /** Plain text from `before` characters before the selection to `after` characters after it. */
  textAround(before: number, after: number): string;
}

export function descendants(page: PageInfo): PageInfo[] {
  const out: PageInfo[] = [];
  const walk = (p: PageInfo) => {
    for (const c of p.children ?? []) {
      out.push(c);
      walk(c);
    }
  };
  walk(page);
  return out;
}

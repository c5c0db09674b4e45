// Page search over a project tree: Fuse.js over flat index records, with a
// text report for the agent's search tool.
import Fuse, { type FuseResultMatch } from 'fuse.js';
import type { ProjectFile } from '../types';

export interface SearchIndexRecord {
  id: string;
  title: string;
  content: string;
  synopsis: string;
  note: string;
  fullPath: string;
  originalFile: ProjectFile;
}

export type SearchMatchType = 'title' | 'content' | 'synopsis' | 'note' | 'unknown' | string;

export interface SearchHit {
  file: SearchIndexRecord;
  score?: number;
  matches?: readonly FuseResultMatch[];
  matchType: SearchMatchType;
}

export type SearchReport = { success: true; content: string } | { error: string };

export interface SearchOptions {
  searchType?: string;
  fuzzy?: boolean;
  maxResults?: number;
  threshold?: number;
}

const allKeys = ['title', 'content', 'synopsis', 'note'] as const;

export function searchKeys(searchType: string): string[] {
  switch (searchType) {
    case 'title':
    case 'content':
    case 'synopsis':
    case 'note':
      return [searchType];
    default:
      return [...allKeys];
  }
}

/**
 * Index records in pre-order. A page reached twice (a context-type search can
 * list a page and its ancestor) is indexed once, at its first reach.
 */
export function buildSearchRecords(pages: ProjectFile[]): SearchIndexRecord[] {
  const records: SearchIndexRecord[] = [];
  const seen = new Set<ProjectFile>();
  const visit = (file: ProjectFile, parentPath: string | null) => {
    if (seen.has(file)) return;
    seen.add(file);
    const fullPath = parentPath === null ? file.title : `${parentPath} / ${file.title}`;
    records.push({
      id: file.id,
      title: file.title ?? '',
      content: file.content ?? '',
      synopsis: file.synopsis ?? '',
      note: file.note ?? '',
      fullPath,
      originalFile: file,
    });
    for (const child of file.children ?? []) visit(child, fullPath);
  };
  for (const file of pages) visit(file, null);
  return records;
}

function matchTypeOf(matches: readonly FuseResultMatch[] | undefined): SearchMatchType {
  if (!matches || matches.length === 0) return 'unknown';
  for (const key of ['title', 'synopsis', 'note', 'content']) {
    if (matches.some((m) => m.key === key)) return key;
  }
  return matches[0].key ?? 'unknown';
}

function snippetIn(text: string, query: string): string | null {
  const position = text.toLowerCase().indexOf(query.toLowerCase());
  if (position < 0) return null;
  const start = Math.max(0, position - 100);
  const end = Math.min(text.length, position + query.length + 100);
  let piece = text.slice(start, end);
  if (start > 0) piece = '...' + piece;
  if (end < text.length) piece = piece + '...';
  if (piece.length > 300) piece = piece.slice(0, 297) + '...';
  return piece;
}

export function findSnippet(hit: SearchHit, query: string): string | null {
  const record = hit.file as unknown as Record<string, unknown>;
  for (const match of hit.matches ?? []) {
    const value = match.key ? record[match.key] : undefined;
    if (typeof value !== 'string') continue;
    const snippet = snippetIn(value, query);
    if (snippet !== null) return snippet;
  }
  for (const key of ['title', 'synopsis', 'note', 'content']) {
    const snippet = snippetIn(String(record[key] ?? ''), query);
    if (snippet !== null) return snippet;
  }
  return null;
}

export function isBlankQuery(query: string | null | undefined): boolean {
  return !query || query.trim() === '';
}

export function runSearch(
  pages: ProjectFile[],
  query: string,
  searchType: string,
  fuzzy: boolean,
  maxResults: number,
  threshold: number,
): SearchHit[] {
  if (isBlankQuery(query)) return [];
  const records = buildSearchRecords(pages);
  if (records.length === 0) return [];
  const fuse = new Fuse(records, {
    keys: searchKeys(searchType),
    threshold: fuzzy ? threshold : 0,
    includeScore: true,
    includeMatches: true,
    ignoreLocation: true,
  });
  return fuse
    .search(query)
    .slice(0, maxResults)
    .map((result) => ({
      file: result.item,
      score: result.score,
      matches: result.matches,
      matchType: matchTypeOf(result.matches),
    }));
}

export function formatSearchReport(query: string, searchType: string, fuzzy: boolean, hits: SearchHit[]): string {
  let text = `SEARCH RESULTS for "${query}":\n`;
  text += `Search type: ${searchType}, Fuzzy: ${fuzzy ? 'enabled' : 'disabled'}\n`;
  text += `Found ${hits.length} result(s)\n\n`;
  hits.forEach((hit, index) => {
    text += `${index + 1}. ${hit.file.title}\n`;
    text += `   ID: ${hit.file.id}\n`;
    text += `   Path: ${hit.file.fullPath}\n`;
    text += `   Match type: ${hit.matchType}\n`;
    if (fuzzy && hit.score !== undefined) text += `   Relevance: ${(1 - hit.score).toFixed(2)}\n`;
    const snippet = findSnippet(hit, query);
    if (snippet !== null) text += `   Context: "${snippet}"\n`;
    text += '\n';
  });
  return text;
}

export interface ProjectSearchSource {
  files: ProjectFile[];
  getContextFiles(label: string): ProjectFile[];
}

export function searchProjectFiles(
  source: ProjectSearchSource,
  query: string,
  searchType = 'all',
  fuzzy = false,
  maxResults = 20,
  threshold = 0.3,
  raw = false,
  contextType: string | null = null,
): SearchHit[] | SearchReport {
  if (isBlankQuery(query)) {
    return raw ? [] : { error: 'searchQuery parameter is required and cannot be empty' };
  }
  const pages = contextType && contextType !== 'all' ? source.getContextFiles(contextType) : source.files;
  const hits = runSearch(pages, query, searchType, fuzzy, maxResults, threshold);
  if (raw) return hits;
  if (hits.length === 0) return { success: true, content: 'No results found.' };
  return { success: true, content: formatSearchReport(query, searchType, fuzzy, hits) };
}

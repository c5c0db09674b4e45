// Pure pieces of the paragraph agent: which paragraph is an instruction, the ignore rule, and
// identities for paragraphs that follow them through the writer's and the agent's edits.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Mapping } from '@tiptap/pm/transform';
import { textBetweenWithMarks } from '../editorText';

export const DEFAULT_PREFIX = '//';

export interface AgentParagraphItem {
  node: PMNode;
  pos: number;
  from: number;
  to: number;
  text: string;
  instruction: string;
  originalContent: string;
  nodeId: string;
}

/** The start of a text, with "..." when it was longer. */
export function cutText(text: string, length: number): string {
  return text.length > length ? text.slice(0, length) + '...' : text;
}

/** True when the answer is the agent's "nothing to change" text. */
export function shouldIgnoreAgentResult(text: string | null | undefined, ignoreResultText: string | null | undefined): boolean {
  let answer = (text ?? '').trim().toLowerCase();
  if (answer.startsWith('"') || answer.startsWith("'")) answer = answer.slice(1);
  if (answer.endsWith('"') || answer.endsWith("'")) answer = answer.slice(0, -1);
  const ignore = (ignoreResultText ?? 'OK').trim().toLowerCase();
  return answer === ignore;
}

export function paragraphText(doc: PMNode, pos: number, node: PMNode): string {
  return textBetweenWithMarks(doc, { from: pos, to: pos + node.nodeSize }, '\n', '\n');
}

/** Follows paragraph starts through edits, so that an identity names the same paragraph all run long. */
export class ParagraphTracker {
  private positions = new Map<string, number>();
  private counter = 0;

  identityAt(pos: number): string {
    for (const [id, at] of this.positions) if (at === pos) return id;
    const id = `agent-p-${++this.counter}`;
    this.positions.set(id, pos);
    return id;
  }

  /** Gives an identity to the paragraph now starting at the position (one that replaced it). */
  assign(id: string, pos: number): void {
    this.positions.set(id, pos);
  }

  positionOf(id: string): number | null {
    return this.positions.get(id) ?? null;
  }

  /** Moves every known start through a transaction's steps; a deleted paragraph loses its identity. */
  map(mapping: Mapping): void {
    for (const [id, at] of [...this.positions]) {
      const result = mapping.mapResult(at, 1);
      if (result.deletedAfter) this.positions.delete(id);
      else this.positions.set(id, result.pos);
    }
  }

  clear(): void {
    this.positions.clear();
  }
}

/** The paragraph node starting at the position, if any. */
export function paragraphAt(doc: PMNode, pos: number | null): PMNode | null {
  if (pos === null || pos < 0 || pos >= doc.content.size) return null;
  const node = doc.nodeAt(pos);
  return node && node.type.name === 'paragraph' ? node : null;
}

/** The first marked paragraph in document order whose identity the caller has not passed over. */
export function findNextParagraph(
  doc: PMNode,
  searchPrefix: string | null | undefined,
  tracker: ParagraphTracker,
  passedOver: Set<string>,
): AgentParagraphItem | null {
  const prefix = searchPrefix ?? DEFAULT_PREFIX;
  let found: AgentParagraphItem | null = null;
  doc.descendants((node, pos) => {
    if (found) return false;
    if (node.type.name !== 'paragraph') return true;
    const originalContent = paragraphText(doc, pos, node);
    const text = originalContent.trim();
    if (!text.startsWith(prefix) || text.length <= prefix.length) return false;
    const instruction = text.slice(prefix.length).trim();
    if (instruction === '') return false;
    const nodeId = tracker.identityAt(pos);
    if (passedOver.has(nodeId)) return false;
    found = { node, pos, from: pos, to: pos + node.nodeSize, text, instruction, originalContent, nodeId };
    return false;
  });
  return found;
}

/** Identities of the paragraphs starting within a range (the text an accept inserted). */
export function paragraphIdentitiesIn(doc: PMNode, from: number, to: number, tracker: ParagraphTracker): string[] {
  const ids: string[] = [];
  doc.nodesBetween(Math.max(0, from), Math.min(doc.content.size, to), (node, pos) => {
    if (node.type.name === 'paragraph' && pos >= from) ids.push(tracker.identityAt(pos));
    return true;
  });
  return ids;
}

/** The selection's start or end lies within the range (ends included), or the selection covers it. */
export function selectionMeetsRange(selection: { from: number; to: number }, range: { from: number; to: number }): boolean {
  const within = (pos: number) => pos >= range.from && pos <= range.to;
  return within(selection.from) || within(selection.to) || (selection.from <= range.from && selection.to >= range.to);
}

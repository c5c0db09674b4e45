import { diffWordsWithSpace } from 'diff';
import type { WordDiffPart } from '../types';

/** Word diff in which runs of white space are tokens of their own and must match. */
export function computeWordDiff(oldText: string, newText: string): WordDiffPart[] {
  return diffWordsWithSpace(oldText ?? '', newText ?? '');
}

/** A built-in writing style; read-only, and only its `value` leaves the chooser. */
export interface WritingStylePreset {
  name: string;
  usageTips: string;
  types: StyleProjectKind[];
  tags: string[];
  value: string;
}

export type StyleProjectKind = 'fiction' | 'nonfiction';

import type { StyleProjectKind, WritingStylePreset } from './types';

/** The project kind a new project's template stands for; "blank" and unknown templates have none. */
export function projectTypeStyleTypes(newProjectType: string): StyleProjectKind | null {
  if (newProjectType === 'story') return 'fiction';
  if (newProjectType === 'nonfiction') return 'nonfiction';
  return null;
}

function carriesAll(style: WritingStylePreset, tags: readonly string[]): boolean {
  return tags.every((t) => style.tags.includes(t));
}

/** Styles that fit the kind come first; both groups keep catalogue order. */
export function sortByProjectKind(
  styles: readonly WritingStylePreset[],
  kind: StyleProjectKind | null,
): WritingStylePreset[] {
  if (!kind) return [...styles];
  const fitting = styles.filter((s) => s.types.includes(kind));
  const others = styles.filter((s) => !s.types.includes(kind));
  return [...fitting, ...others];
}

export function shownWritingStyles(
  catalogue: readonly WritingStylePreset[],
  selectedTags: readonly string[],
  kind: StyleProjectKind | null,
): WritingStylePreset[] {
  return sortByProjectKind(
    catalogue.filter((s) => carriesAll(s, selectedTags)),
    kind,
  );
}

export function sliceIntoSlides<T>(items: readonly T[], cols: number): T[][] {
  const size = Math.max(1, Math.floor(cols));
  const slides: T[][] = [];
  for (let i = 0; i < items.length; i += size) slides.push(items.slice(i, i + size));
  return slides;
}

/** How many styles would carry `tag` if it were added to the other selected tags. */
export function filterTagCount(
  tag: string,
  catalogue: readonly WritingStylePreset[],
  selectedTags: readonly string[],
): number {
  const others = selectedTags.filter((t) => t !== tag);
  return catalogue.filter((s) => carriesAll(s, others) && s.tags.includes(tag)).length;
}

export function renderVariantFor(
  style: WritingStylePreset,
  kind: StyleProjectKind | null,
): 'recommended' | 'not-recommended' | undefined {
  if (!kind) return undefined;
  return style.types.includes(kind) ? 'recommended' : 'not-recommended';
}

/** Label of the filter button for the selected tags, given each tag's label with emoji. */
export function filterButtonLabel(selectedLabels: readonly string[]): string {
  if (selectedLabels.length === 0) return 'Filter...';
  if (selectedLabels.length <= 2) return `Filter: ${selectedLabels.join(', ')}`;
  return `${selectedLabels.length} filters applied`;
}

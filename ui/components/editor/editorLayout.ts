// Classes of the editor area from the page's settings, and the click-below-the-text rule.
import type { Node as PMNode } from '@tiptap/pm/model';

interface LayoutSettings {
  fontType?: string;
  fontSize?: string;
  editorType?: string;
  windowWidth?: string;
}

const FONT_TYPES: Record<string, string> = {
  serif: 'write-serif',
  'sans-serif': 'write-sans-serif',
  monospace: 'write-monospace',
};
const FONT_SIZES: Record<string, string> = {
  small: 'write-small',
  medium: 'write-medium',
  large: 'write-large',
};
const EDITOR_TYPES: Record<string, string> = {
  regular: 'text-editor',
  'non-indented': 'text-editor-non-indented',
  condensed: 'text-editor-condensed',
};
const WIDTHS: Record<string, string> = {
  regular: 'text-editor-width-regular',
  extended: 'text-editor-width-extended',
  fullwidth: 'text-editor-width-fullwidth',
};

/** The page's font type and size, for text shown in the page's look outside the editor. */
export function editorFontClasses(settings?: LayoutSettings | null): string[] {
  return [FONT_TYPES[settings?.fontType ?? ''] ?? FONT_TYPES.serif, FONT_SIZES[settings?.fontSize ?? ''] ?? FONT_SIZES.medium];
}

export function editorAreaClasses(settings?: LayoutSettings | null): string[] {
  return [
    ...editorFontClasses(settings),
    EDITOR_TYPES[settings?.editorType ?? ''] ?? EDITOR_TYPES.regular,
    'text-editor-height',
    'text-editor-base',
    'no-outline',
  ];
}

export function editorWidthClass(settings?: LayoutSettings | null): string {
  return WIDTHS[settings?.windowWidth ?? ''] ?? WIDTHS.regular;
}

/** A click below the text adds a paragraph unless the text already ends in a line break. */
export function shouldAppendParagraph(doc: PMNode): boolean {
  return !doc.textBetween(0, doc.content.size, '\n\n', '\n').endsWith('\n');
}

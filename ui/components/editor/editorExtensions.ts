// The editor's extensions, in their fixed order. Shared by the live editor and headless tests.
import type { AnyExtension } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import Image from '@tiptap/extension-image';
import HardBreak from '@tiptap/extension-hard-break';
import Link from '@tiptap/extension-link';
import Underline from '@tiptap/extension-underline';
import Italic from '@tiptap/extension-italic';
import Bold from '@tiptap/extension-bold';
import { Details, DetailsContent, DetailsSummary } from '@tiptap/extension-details';
import HorizontalRule from '@tiptap/extension-horizontal-rule';
import CodeBlock from '@tiptap/extension-code-block';
import { CharacterCount, UndoRedo } from '@tiptap/extensions';
import { ListItem, BulletList, OrderedList } from '@tiptap/extension-list';
import Heading from '@tiptap/extension-heading';
import Blockquote from '@tiptap/extension-blockquote';
import { UserMessageParagraph } from './extensions/userMessageParagraph';
import { Autocomplete, type AutocompleteOptions } from './extensions/autocomplete';
import { AgentDecoration } from './extensions/agentDecoration';
import { KeptSelection } from './extensions/keptSelection';
import { PageOpening } from './extensions/pageOpening';
import { TypedCharacters } from './extensions/typedCharacters';

const SAFE_LINK = /^(https?:|mailto:|tel:)/i;

/** Links may only point to the web, mail or phone; anything else is dropped on load and paste. */
export function isSafeLinkTarget(url: string | undefined): boolean {
  return !!url && SAFE_LINK.test(url.trim());
}

export function createEditorExtensions(
  autocompleteValue: AutocompleteOptions['autocompleteValue'],
  /** Whether the editor is still opening a long page, which refuses writing until it is all in. */
  opening: () => boolean = () => false,
): AnyExtension[] {
  return [
    Document,
    Paragraph,
    Text,
    Image.configure({ allowBase64: false }),
    UndoRedo.configure({ depth: 100, newGroupDelay: 500 }),
    HardBreak.configure({ keepMarks: true }),
    Link.configure({
      openOnClick: false,
      protocols: ['http', 'https', 'mailto', 'tel'],
      isAllowedUri: (url) => isSafeLinkTarget(url),
      shouldAutoLink: (url) => isSafeLinkTarget(url),
    }),
    Underline,
    Italic,
    Bold,
    Details.configure({
      persist: true,
      openClassName: 'is-open',
      HTMLAttributes: { class: 'details' },
    }),
    DetailsContent,
    DetailsSummary,
    HorizontalRule,
    CodeBlock,
    CharacterCount,
    ListItem,
    BulletList.configure({ keepMarks: true }),
    OrderedList.configure({ keepMarks: true }),
    Heading.configure({ levels: [1, 2, 3] }),
    UserMessageParagraph,
    Autocomplete.configure({ autocompleteValue }),
    AgentDecoration,
    KeptSelection,
    PageOpening.configure({ opening }),
    TypedCharacters,
    Blockquote.configure({ HTMLAttributes: { class: 'user-message' } }),
  ];
}

// The extensions of a result card's formatted view: what rendered Markdown can hold.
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
import CodeBlock from '@tiptap/extension-code-block';
import { UndoRedo } from '@tiptap/extensions';
import { ListItem, BulletList, OrderedList } from '@tiptap/extension-list';
import Heading from '@tiptap/extension-heading';
import Blockquote from '@tiptap/extension-blockquote';
import { isSafeLinkTarget } from '../editor/editorExtensions';

export function createResultViewExtensions(): AnyExtension[] {
  return [
    Document,
    Paragraph,
    Text,
    Image.configure({ allowBase64: false }),
    UndoRedo,
    HardBreak,
    Link.configure({ openOnClick: false, isAllowedUri: (url) => isSafeLinkTarget(url), shouldAutoLink: () => false }),
    Underline,
    Italic,
    Bold,
    CodeBlock,
    ListItem,
    BulletList.configure({ keepMarks: true }),
    OrderedList.configure({ keepMarks: true }),
    Heading.configure({ levels: [1, 2, 3] }),
    Blockquote.configure({ HTMLAttributes: { class: 'user-message' } }),
  ];
}

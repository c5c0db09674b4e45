// A paragraph of the writer in chat pages. The plain paragraph's parse rule wins on priority,
// so loaded "p.user-message" elements become ordinary paragraphs; nothing creates this node.
import { Node, mergeAttributes } from '@tiptap/core';

export interface UserMessageParagraphOptions {
  HTMLAttributes: Record<string, unknown>;
}

export const UserMessageParagraph = Node.create<UserMessageParagraphOptions>({
  name: 'userMessageParagraph',
  group: 'block',
  content: 'inline*',

  addOptions() {
    return { HTMLAttributes: { class: 'user-message' } };
  },

  parseHTML() {
    return [{ tag: 'p.user-message' }];
  },

  renderHTML({ HTMLAttributes }) {
    return ['p', mergeAttributes(this.options.HTMLAttributes, HTMLAttributes), 0];
  },
});

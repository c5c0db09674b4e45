// Clicks inside rendered Markdown: a proposal block's copy button copies the block's text.
import { Notify } from 'quasar';
import { proseBlockCopyText } from '../../lib/conversions';
import { copyTextToClipboard } from '../../services/shell';

export async function onRenderedMarkdownClick(event: MouseEvent): Promise<void> {
  const button = (event.target as Element | null)?.closest?.('.blockquote-copy-btn');
  if (!button) return;
  event.stopPropagation();
  const text = proseBlockCopyText(button);
  if (text === null) return;
  try {
    await copyTextToClipboard(text);
    Notify.create({ message: 'Copied to clipboard', type: 'positive', position: 'top-right', timeout: 1000 });
  } catch (error) {
    console.error('[PromptResult] Copy failed:', error);
  }
}

// Clicks inside rendered agent messages: links leave for the system browser or a new tab,
// page links open the page, proposal blocks copy or paste their text, and quoted blocks get a
// copy button.
import { Notify } from 'quasar';
import { proseBlockCopyText, proseBlockPasteText } from '../../lib/conversions';
import { copyTextToClipboard, openExternalUrl } from '../../services/shell';

const EXTERNAL = /^(https?:|mailto:)/i;

export interface MessageActions {
  openPage(id: string): boolean;
  /** Puts a proposal in place of the paragraph it names (the project agents' paste). */
  pasteParagraph(paragraphId: string, text: string): void;
}

async function copyWithNotice(text: string): Promise<void> {
  try {
    await copyTextToClipboard(text);
    Notify.create({ message: 'Copied to clipboard', type: 'positive', position: 'top-right', timeout: 1000 });
  } catch (error) {
    console.error('[AgentChat] copy failed:', error);
    Notify.create({ message: 'Failed to copy to clipboard', type: 'negative', position: 'top-right', timeout: 2000 });
  }
}

/** True when the click was ours; the application itself never navigates away. */
export function handleMessageClick(event: MouseEvent, actions: MessageActions): boolean {
  const target = event.target as HTMLElement | null;
  const paste = target?.closest('.prose-block .prose-paste-btn') as HTMLElement | null;
  if (paste) {
    event.preventDefault();
    const id = paste.getAttribute('data-paragraph-id') ?? '';
    const text = proseBlockPasteText(paste);
    if (id && text !== null) actions.pasteParagraph(id, text.trim());
    return true;
  }
  const copy = target?.closest('.prose-block .blockquote-copy-btn') as HTMLElement | null;
  if (copy) {
    event.preventDefault();
    const text = proseBlockCopyText(copy);
    if (text !== null) void copyWithNotice(text.trim());
    return true;
  }
  const pageButton = target?.closest('.page-link-btn') as HTMLElement | null;
  if (pageButton) {
    event.preventDefault();
    const id = pageButton.getAttribute('data-file-id') ?? '';
    if (!actions.openPage(id)) Notify.create({ message: 'Page not found', type: 'warning', position: 'top-right', timeout: 2000 });
    return true;
  }
  const link = target?.closest('a[href]') as HTMLAnchorElement | null;
  if (!link) return false;
  event.preventDefault();
  const href = link.getAttribute('href') ?? '';
  if (EXTERNAL.test(href.trim())) {
    openExternalUrl(href.trim()).catch((error: unknown) => console.error('[AgentChat] could not open the link:', error));
  }
  return true;
}

export async function copyBlockquoteText(block: Element): Promise<void> {
  const clone = block.cloneNode(true) as Element;
  clone.querySelectorAll('.blockquote-copy-btn').forEach((b) => b.remove());
  await copyWithNotice((clone.textContent ?? '').trim());
}

/** Every quoted block of the rendered content (`contentSelector`) under the root gets its copy button. */
export function addBlockquoteCopyButtons(root: Element | null | undefined, contentSelector = '.agent-message-content'): void {
  root?.querySelectorAll(contentSelector + ' blockquote').forEach((block) => {
    if (block.querySelector(':scope > .blockquote-copy-btn')) return;
    const button = document.createElement('button');
    button.className = 'blockquote-copy-btn';
    button.title = 'Copy to clipboard';
    button.type = 'button';
    button.textContent = '\u{1F4CB}';
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      void copyBlockquoteText(block);
    });
    block.prepend(button);
  });
}

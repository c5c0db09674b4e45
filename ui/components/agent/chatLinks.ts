// Clicks inside rendered agent messages: links leave for the system browser or a new tab,
// page links open the page, and quoted blocks get a copy button.
import { Notify } from 'quasar';
import { copyTextToClipboard, openExternalUrl } from '../../services/shell';

const EXTERNAL = /^(https?:|mailto:)/i;

/** True when the click was ours; the application itself never navigates away. */
export function handleMessageClick(event: MouseEvent, openPage: (id: string) => boolean): boolean {
  const target = event.target as HTMLElement | null;
  const pageButton = target?.closest('.page-link-btn') as HTMLElement | null;
  if (pageButton) {
    event.preventDefault();
    const id = pageButton.getAttribute('data-file-id') ?? '';
    if (!openPage(id)) Notify.create({ message: 'Page not found', type: 'warning', position: 'top-right', timeout: 2000 });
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
  try {
    await copyTextToClipboard((clone.textContent ?? '').trim());
    Notify.create({ message: 'Copied to clipboard', type: 'positive', position: 'top-right', timeout: 1000 });
  } catch (error) {
    console.error('[AgentChat] copy failed:', error);
    Notify.create({ message: 'Failed to copy to clipboard', type: 'negative', position: 'top-right', timeout: 2000 });
  }
}

export function addBlockquoteCopyButtons(root: Element | null | undefined): void {
  root?.querySelectorAll('.agent-message-content blockquote').forEach((block) => {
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

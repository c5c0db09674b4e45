// In the desktop app a relative link that opens a new window goes to the system browser on the
// application's web site, or is refused with a message: never a click that does nothing.
import { newWindowLink } from '../lib/relativeLinks';
import { notify } from '../services/notifier';
import { settings } from '../services/settings';
import { openExternalUrl } from '../services/shell';

export function installRelativeLinkHook(doc: Document, siteBaseUrl: string = settings.siteBaseUrl): () => void {
  const onClick = (event: MouseEvent) => {
    const start = event.target instanceof Element ? event.target : null;
    const anchor = start?.closest('a');
    if (!anchor || anchor.target !== '_blank') return;
    const href = anchor.getAttribute('href') ?? '';
    const link = newWindowLink(href, doc.location.href, siteBaseUrl);
    if (link.kind === 'leave') return;
    event.preventDefault();
    if (link.kind === 'open') {
      openExternalUrl(link.url).catch((error: unknown) => {
        console.error('[Links] Opening failed:', link.url, error);
        notify({ type: 'negative', message: `The link could not be opened: ${link.url}`, position: 'top' }, '[Links]');
      });
      return;
    }
    notify(
      {
        type: 'negative',
        message: `The link "${href}" cannot be opened`,
        caption: 'It points into the application, and no web site is set to open it on.',
        position: 'top',
      },
      '[Links]',
    );
  };
  // before the shell's own link hook on the body, which leaves these links to the web view
  doc.addEventListener('click', onClick, true);
  return () => doc.removeEventListener('click', onClick, true);
}

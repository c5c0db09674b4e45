import DOMPurify from 'dompurify';

type Purifier = ReturnType<typeof DOMPurify>;

let purifier: Purifier | null = null;

const CONFIG = {
  ADD_TAGS: ['button'],
  ADD_ATTR: ['data-file-id', 'data-paragraph-id', 'title', 'viewBox', 'fill', 'style'],
  FORBID_TAGS: ['style', 'form', 'input'],
};

function getPurifier(): Purifier | null {
  if (purifier) return purifier;
  const win = (globalThis as { window?: Window }).window;
  if (!win) return null;
  const instance = DOMPurify(win as unknown as Parameters<typeof DOMPurify>[0]);
  if (!instance.isSupported) return null;
  // set once: a configuration passed with every call is parsed again each time, which shows on streamed answers
  instance.setConfig(CONFIG);
  purifier = instance;
  return purifier;
}

function escapeAll(html: string): string {
  return html.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/**
 * Cleans markup before it reaches `v-html` or the editor. Our own buttons, SVG icons
 * and data attributes survive; scripts, event handlers and script URLs do not.
 * Without a DOM to parse with, nothing is trusted and the markup is shown as text.
 */
export function sanitizeHtml(html: string): string {
  const p = getPurifier();
  if (!p) return escapeAll(html);
  return p.sanitize(html) as string;
}

/** The markup as the browser would write it back, with nothing taken out. */
function reserialised(html: string): string | null {
  const doc = (globalThis as { window?: Window }).window?.document;
  if (!doc) return null;
  const template = doc.createElement('template');
  template.innerHTML = html;
  return template.innerHTML;
}

/**
 * True when DOMPurify takes nothing out of the markup. Such markup can be stored as it is
 * written: writing it out again would only change its spelling (entities, quotes), and whoever
 * wrote it would no longer find it.
 */
export function isCleanMarkup(html: string): boolean {
  const p = getPurifier();
  if (!p) return false;
  return (p.sanitize(html) as string) === reserialised(html);
}

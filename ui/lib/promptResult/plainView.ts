// The plain view shows the answer or its word diff as markup. Only formatting survives:
// no images (which would load from anywhere), forms, styles, links or scripts.
import DOMPurify from 'dompurify';

type Purifier = ReturnType<typeof DOMPurify>;

const FORMATTING_TAGS = [
  'b', 'strong', 'i', 'em', 'u', 's', 'del', 'ins', 'mark', 'sub', 'sup', 'small', 'code', 'pre', 'kbd',
  'p', 'br', 'hr', 'div', 'span', 'ul', 'ol', 'li', 'blockquote', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6',
];
const DIFF_CLASSES = new Set(['diff-added', 'diff-removed']);

let purifier: Purifier | null = null;

function plainPurifier(): Purifier | null {
  if (purifier) return purifier;
  const win = (globalThis as { window?: Window }).window;
  if (!win) return null;
  const instance = DOMPurify(win as unknown as Parameters<typeof DOMPurify>[0]);
  if (!instance.isSupported) return null;
  // a class survives only as a diff mark on a span
  instance.addHook('uponSanitizeAttribute', (node, data) => {
    if (data.attrName !== 'class') return;
    const kept = data.attrValue.split(/\s+/).filter((c) => DIFF_CLASSES.has(c));
    if (node.nodeName !== 'SPAN' || kept.length === 0) data.keepAttr = false;
    else data.attrValue = kept.join(' ');
  });
  instance.setConfig({ ALLOWED_TAGS: FORMATTING_TAGS, ALLOWED_ATTR: ['class'] });
  purifier = instance;
  return purifier;
}

const escapeAll = (html: string) =>
  html.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

export function sanitizePlainView(html: string): string {
  const p = plainPurifier();
  if (!p) return escapeAll(html);
  return p.sanitize(html ?? '') as string;
}

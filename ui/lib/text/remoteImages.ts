// Model output that reaches a page never brings an image that loads from an address: such an
// image would call out whenever the page is shown. Images written into the markup itself
// (data: URIs) stay, and so do images the page already held (`keep`).

export interface StrippedImages {
  html: string;
  /** The addresses of the images left out, in order. */
  dropped: string[];
}

// a tag with its attributes, quoted values may hold ">"
const IMAGE_TAG = /<(img|source)\b(?:[^>"']|"[^"]*"|'[^']*')*>/gi;
const ATTRIBUTE = /(?:^|[\s/])([a-z][a-z0-9-]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+))/gi;

const NAMED: Record<string, string> = { colon: ':', sol: '/', period: '.', tab: '\t', newline: '\n', amp: '&', quot: '"', apos: "'", lt: '<', gt: '>' };

/** An attribute value as the browser reads it: character references resolved, control characters gone. */
function attributeValue(raw: string): string {
  return raw
    .replace(/&#x([0-9a-f]+);?/gi, (_m, hex: string) => String.fromCodePoint(parseInt(hex, 16)))
    .replace(/&#(\d+);?/g, (_m, dec: string) => String.fromCodePoint(parseInt(dec, 10)))
    .replace(/&([a-z]+);/gi, (m, name: string) => NAMED[name.toLowerCase()] ?? m)
    .replace(/[\u0000-\u0020]/g, '');
}

function attributesOf(tag: string): Map<string, string> {
  const found = new Map<string, string>();
  const body = tag.replace(/^<[a-z]+/i, ' ').replace(/\/?>$/, '');
  for (const m of body.matchAll(ATTRIBUTE)) {
    const name = m[1].toLowerCase();
    if (!found.has(name)) found.set(name, m[2] ?? m[3] ?? m[4] ?? '');
  }
  return found;
}

const isInline = (src: string) => /^data:image\//i.test(attributeValue(src));

/**
 * Removes every `img` and `source` element that would load from an address. An image stays only
 * when its `src` is a data: URI or one of `keep` (compared as written) and it names no other
 * sources (`srcset`).
 */
export function stripRemoteImages(html: string, keep: Iterable<string> = []): StrippedImages {
  const kept = new Set(keep);
  const dropped: string[] = [];
  const out = (html ?? '').replace(IMAGE_TAG, (tag) => {
    const attrs = attributesOf(tag);
    const src = attrs.get('src');
    const local = src !== undefined && (isInline(src) || kept.has(src)) && !attrs.has('srcset');
    if (local) return tag;
    dropped.push(src ?? attrs.get('srcset') ?? tag);
    return '';
  });
  return { html: out, dropped };
}

/** The `src` of every image in the markup, as written: what an edit may carry over unchanged. */
export function imageSources(html: string): string[] {
  const sources: string[] = [];
  for (const m of (html ?? '').matchAll(IMAGE_TAG)) {
    const src = attributesOf(m[0]).get('src');
    if (src !== undefined) sources.push(src);
  }
  return sources;
}

// The documents of the pages the editor showed last, each with the HTML it was parsed from. Going
// back to a page whose stored HTML is still that text shows the document parsed then (documents
// never change in place) instead of parsing the page again; its blocks, being the same nodes, are
// serialised and counted already. An edited page is stored as other HTML and so parsed anew.
import type { Node as PmNode } from '@tiptap/pm/model';

/** Pages kept; each holds its document and the HTML it came from. */
const KEPT_PAGES = 4;

export interface ParsedPages {
  /** The document of `html` for the page: the one parsed before when the HTML is the same, else `parse()`. */
  take(pageId: string | null, html: string, parse: () => PmNode): PmNode;
  /** Notes that `doc` was parsed from `html` for the page. */
  remember(pageId: string | null, html: string, doc: PmNode): void;
}

export function createParsedPages(kept = KEPT_PAGES): ParsedPages {
  const pages = new Map<string, { html: string; doc: PmNode }>();
  function remember(pageId: string | null, html: string, doc: PmNode): void {
    if (pageId === null) return;
    // the newest last: the first is the one left longest ago
    pages.delete(pageId);
    pages.set(pageId, { html, doc });
    while (pages.size > kept) pages.delete(pages.keys().next().value!);
  }
  return {
    take(pageId, html, parse) {
      const known = pageId === null ? undefined : pages.get(pageId);
      const doc = known && known.html === html ? known.doc : parse();
      remember(pageId, html, doc);
      return doc;
    },
    remember,
  };
}

// Where a link that opens a new window goes in the desktop app. The shell hands absolute
// http(s), mailto and tel links to the system browser; a relative one would name the app's own
// origin there, which no browser can open, so it is taken against the application's web site.

export type NewWindowLink = { kind: 'open'; url: string } | { kind: 'refuse' } | { kind: 'leave' };

/**
 * `href` is the anchor's own attribute, `pageUrl` the page's address, `siteBaseUrl` the web site
 * setting (empty when none is set). Links to other origins are left to the shell.
 */
export function newWindowLink(href: string, pageUrl: string, siteBaseUrl: string): NewWindowLink {
  const raw = href.trim();
  if (raw === '' || raw.startsWith('#')) return { kind: 'leave' };
  let resolved: URL;
  try {
    resolved = new URL(raw, pageUrl);
  } catch {
    return { kind: 'leave' };
  }
  // compared by scheme and host: the URL standard gives a custom scheme no origin of its own
  const page = new URL(pageUrl);
  if (resolved.protocol !== page.protocol || resolved.host !== page.host) return { kind: 'leave' };
  // an absolute address on the app's own origin has no meaning outside the app either
  const own = /^[a-z][a-z0-9+.-]*:/i.test(raw) ? resolved.pathname + resolved.search + resolved.hash : raw;
  if (!siteBaseUrl) return { kind: 'refuse' };
  let site: URL;
  try {
    site = new URL(siteBaseUrl);
  } catch {
    return { kind: 'refuse' };
  }
  if (site.protocol !== 'https:' && site.protocol !== 'http:') return { kind: 'refuse' };
  const target = new URL(own, site);
  return target.origin === site.origin ? { kind: 'open', url: target.href } : { kind: 'refuse' };
}

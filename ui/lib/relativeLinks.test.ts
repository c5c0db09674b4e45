import { describe, expect, it } from 'vitest';
import { newWindowLink } from './relativeLinks';

const PAGE = 'tolvane://localhost/index.html#/';
const SITE = 'https://tolvane.example/help/';

describe('a link that opens a new window in the desktop app', () => {
  it.each([
    ['a path relative to the page', 'guide/start.html', SITE, { kind: 'open', url: 'https://tolvane.example/help/guide/start.html' }],
    ['a path from the root', '/pricing?plan=pro#top', SITE, { kind: 'open', url: 'https://tolvane.example/pricing?plan=pro#top' }],
    ['the app origin written out', 'tolvane://localhost/news/1', SITE, { kind: 'open', url: 'https://tolvane.example/news/1' }],
    ['a protocol-relative address elsewhere', '//evil.example/x', SITE, { kind: 'leave' }],
    ['an absolute https link', 'https://example.org/a', SITE, { kind: 'leave' }],
    ['a mail link', 'mailto:writer@example.com', SITE, { kind: 'leave' }],
    ['an in-page anchor', '#chapter-2', SITE, { kind: 'leave' }],
    ['an empty address', '  ', SITE, { kind: 'leave' }],
    ['a relative path without a site', 'guide/start.html', '', { kind: 'refuse' }],
    ['a relative path with a site that is no web address', 'guide/start.html', 'file:///usr/share/doc/', { kind: 'refuse' }],
    ['a relative path with a broken site', 'guide/start.html', 'not a url', { kind: 'refuse' }],
  ] as const)('%s', (_label, href, site, expected) => {
    expect(newWindowLink(href, PAGE, site)).toEqual(expected);
  });
});

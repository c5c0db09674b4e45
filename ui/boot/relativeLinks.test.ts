// @vitest-environment jsdom
// The desktop app's hook on links that open a new window: what reaches the shell, and what the
// writer is told, for a click on an anchor in the page.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installNotifier, type InstalledPack } from '../services/notifier';
import { installRelativeLinkHook } from './relativeLinks';

const invokeShell = vi.fn(async (..._args: unknown[]) => null);
const notified = vi.fn((..._args: unknown[]) => () => undefined);
let remove: () => void = () => undefined;

beforeEach(() => {
  invokeShell.mockClear();
  notified.mockClear();
  (window as unknown as { shellBridge: unknown }).shellBridge = { invokeShell };
  installNotifier({ Notify: { create: notified }, Dialog: { create: vi.fn() } } as unknown as InstalledPack);
  document.body.innerHTML = '';
});
afterEach(() => {
  remove();
  delete (window as unknown as { shellBridge?: unknown }).shellBridge;
});

/** Clicks an anchor (on an icon inside it) and says whether the click went on in the page. */
function click(href: string, target = '_blank'): boolean {
  document.body.innerHTML = `<a href="${href}" target="${target}"><i class="icon">go</i></a>`;
  return document.querySelector('i')!.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
}

describe('a link that opens a new window in the desktop app', () => {
  it.each([
    ['a relative link goes to the system browser on the web site', 'https://tolvane.example/', 'guide/start.html', '_blank', 'https://tolvane.example/guide/start.html'],
    ['a link to another site is left to the shell', 'https://tolvane.example/', 'https://example.org/', '_blank', null],
    ['a relative link in the same window is left to the page', 'https://tolvane.example/', 'guide/start.html', '', null],
  ])('%s', (_label, site, href, target, opened) => {
    remove = installRelativeLinkHook(document, site);
    const wentOn = click(href, target);
    expect(wentOn).toBe(opened === null);
    expect(invokeShell.mock.calls).toEqual(opened === null ? [] : [['shell|open', { path: opened }]]);
    expect(notified).not.toHaveBeenCalled();
  });

  it('refuses a relative link with a message when no web site is set', () => {
    remove = installRelativeLinkHook(document, '');
    expect(click('guide/start.html')).toBe(false);
    expect(invokeShell).not.toHaveBeenCalled();
    expect(notified).toHaveBeenCalledTimes(1);
    expect(notified.mock.calls[0][0]).toMatchObject({ type: 'negative', message: 'The link "guide/start.html" cannot be opened' });
  });

  it('tells the writer when the shell refuses to open the address', async () => {
    invokeShell.mockRejectedValueOnce(new Error('url not allowed'));
    remove = installRelativeLinkHook(document, 'https://tolvane.example/');
    click('guide/start.html');
    await vi.waitFor(() => expect(notified).toHaveBeenCalledTimes(1));
    expect(notified.mock.calls[0][0]).toMatchObject({ message: 'The link could not be opened: https://tolvane.example/guide/start.html' });
  });
});

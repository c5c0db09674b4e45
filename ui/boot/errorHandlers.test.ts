// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { h, nextTick } from 'vue';
import { createAppInstance } from './appInstance';
import { UNCAUGHT_TAG } from './errorHandlers';

// each notification as its message and caption
const notices = () =>
  [...document.querySelectorAll('.q-notification .q-notification__message')].map((m) => [...m.childNodes].map((n) => n.textContent?.trim()).filter(Boolean).join(' | '));
const settle = () => new Promise((r) => setTimeout(r, 20));

let log: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  // the notification area is made once for the file and stays
  document.querySelector('#q-app')?.remove();
  document.body.insertAdjacentHTML('beforeend', '<div id="q-app"></div>');
  log = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => log.mockRestore());

const Plain = { render: () => h('div') };

describe('errors nobody caught', () => {
  it('a click handler that throws is logged with its tag and shown to the writer', async () => {
    const failure = new Error('the page could not be moved');
    const Root = {
      render: () =>
        h('button', {
          id: 'move',
          onClick: () => {
            throw failure;
          },
        }),
    };
    const { app } = createAppInstance(Root);
    app.mount('#q-app');
    (document.querySelector('#move') as HTMLButtonElement).click();
    await nextTick();
    await settle();
    expect(log).toHaveBeenCalledWith(UNCAUGHT_TAG, expect.any(String), failure);
    expect(notices()).toContain('Action failed | the page could not be moved');
    app.unmount();
  });

  it.each([
    ['a rejected promise nobody awaited', new Error('the save did not reach the cloud'), 1],
    ['a cancelled request', Object.assign(new Error('aborted'), { name: 'AbortError' }), 0],
  ])('%s', async (_name, reason, shown) => {
    const before = notices().length;
    createAppInstance(Plain);
    const event = Object.assign(new Event('unhandledrejection', { cancelable: true }), { reason });
    window.dispatchEvent(event);
    await settle();
    expect(log).toHaveBeenCalledWith(UNCAUGHT_TAG, 'unhandled promise rejection', reason);
    expect(event.defaultPrevented).toBe(true);
    expect(notices().length - before).toBe(shown);
    if (shown) expect(notices()).toContainEqual(expect.stringContaining(reason.message));
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defineComponent, h } from 'vue';
import { defineStore } from 'pinia';
import {
  BOOT_ERROR_TAG,
  createAppInstance,
  loadBootSteps,
  runBootModules,
  type BootContext,
  type BootFunction,
  type PageLocation,
} from './appInstance';

// the route's layouts are not rendered here; the browser tests cover them
const Root = defineComponent({ render: () => h('div', { id: 'root' }) });

function fakeLocation(href = 'http://app.test/#/start'): PageLocation & { reloads: number } {
  return {
    href,
    origin: 'http://app.test',
    reloads: 0,
    reload() {
      this.reloads += 1;
    },
  };
}

let log: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  document.body.innerHTML = '<div id="q-app"></div>';
  log = vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  log.mockRestore();
});

describe('loading the boot steps', () => {
  it('keeps function exports in list order, skips and logs a module that fails to load', async () => {
    const a: BootFunction = () => {};
    const c: BootFunction = () => {};
    const reason = new Error('chunk failed');
    const steps = await loadBootSteps([
      () => Promise.resolve({ default: a }),
      () => Promise.reject(reason),
      () => Promise.resolve({ default: 'not a function' }),
      () => Promise.resolve({}),
      // a slow import still keeps its place
      () => new Promise((resolve) => setTimeout(() => resolve({ default: c }), 10)),
    ]);
    expect(steps).toEqual([a, c]);
    expect(log).toHaveBeenCalledWith(BOOT_ERROR_TAG, reason);
  });
});

describe('running the boot steps', () => {
  it('runs the steps in order, each awaited, with the boot context, then mounts', async () => {
    const instance = createAppInstance(Root);
    const order: string[] = [];
    let seen: BootContext | null = null;
    const location = fakeLocation();
    const outcome = await runBootModules(
      instance,
      [
        async (ctx) => {
          seen = ctx;
          await new Promise((resolve) => setTimeout(resolve, 5));
          order.push('first');
        },
        () => void order.push('second'),
      ],
      '#q-app',
      location,
    );
    expect(outcome).toBe('mounted');
    await instance.router.isReady();
    expect(order).toEqual(['first', 'second']);
    expect(seen).toMatchObject({ ssrContext: null, urlPath: '/#/start', publicPath: '/', router: instance.router });
    expect(document.querySelector('#q-app #root')).not.toBeNull();
  });

  it('a step that throws is logged and nothing is mounted; later steps do not run', async () => {
    const failure = new Error('identity failed');
    const later = vi.fn();
    const outcome = await runBootModules(
      createAppInstance(Root),
      [
        () => {
          throw failure;
        },
        later,
      ],
      '#q-app',
      fakeLocation(),
    );
    expect(outcome).toBe('failed');
    expect(log).toHaveBeenCalledWith(BOOT_ERROR_TAG, failure);
    expect(later).not.toHaveBeenCalled();
    expect(document.querySelector('#q-app')!.innerHTML).toBe('');
  });

  it.each([
    ['an absolute address', 'https://example.test/login', 'https://example.test/login', 0],
    ['a route path', '/somewhere', '#/somewhere', 1],
  ])('an error carrying %s redirects without mounting', async (_label, url, expectedHref, reloads) => {
    const location = fakeLocation();
    const outcome = await runBootModules(
      createAppInstance(Root),
      [
        () => {
          throw Object.assign(new Error('go'), { url });
        },
      ],
      '#q-app',
      location,
    );
    expect(outcome).toBe('redirected');
    expect(location.href).toBe(expectedHref);
    expect(location.reloads).toBe(reloads);
    expect(document.querySelector('#q-app')!.innerHTML).toBe('');
    expect(log).not.toHaveBeenCalled();
  });

  it('a step that calls redirect stops the remaining steps and the mount', async () => {
    const later = vi.fn();
    const location = fakeLocation();
    const outcome = await runBootModules(
      createAppInstance(Root),
      [({ redirect }) => redirect({ path: '/elsewhere' }), later],
      '#q-app',
      location,
    );
    expect(outcome).toBe('redirected');
    expect(later).not.toHaveBeenCalled();
    expect(location.href).toBe('#/elsewhere');
  });
});

describe('the application instance', () => {
  it('gives every store the router', async () => {
    const instance = createAppInstance(Root);
    await runBootModules(instance, [], '#q-app', fakeLocation());
    await instance.router.isReady();
    const useProbe = defineStore('probe', { state: () => ({}) });
    const probe = useProbe(instance.store);
    expect(probe.router).toBe(instance.router);
  });

  it('every navigation starts at the top left', async () => {
    const instance = createAppInstance(Root);
    const scroll = instance.router.options.scrollBehavior!;
    const to = instance.router.resolve('/x') as unknown as Parameters<typeof scroll>[0];
    expect(await scroll(to, to, { left: 10, top: 300 })).toEqual({ left: 0, top: 0 });
  });
});

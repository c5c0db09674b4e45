import { describe, expect, it } from 'vitest';
import { demoAddress, embeddableAddress, welcomeTimers } from './onboarding';

describe('the welcome sequence', () => {
  it.each([
    [-1, [{ afterMs: 3000, step: 1 }, { afterMs: 3500, step: 2 }]],
    [0, [{ afterMs: 3000, step: 1 }, { afterMs: 3500, step: 2 }]],
    [1, []],
    [2, [{ afterMs: 2500, step: 3 }, { afterMs: 3000, step: 10 }]],
    [3, []],
    [10, []],
  ])('step %i schedules %j', (step, timers) => {
    expect(welcomeTimers(step)).toEqual(timers);
  });

  it('walks from the welcome to the last view, which stays', () => {
    // every step change schedules its followers from the moment it happens
    const shown: [number, number][] = [];
    const due: { at: number; step: number }[] = welcomeTimers(0).map((t) => ({ at: t.afterMs, step: t.step }));
    while (due.length) {
      due.sort((a, b) => a.at - b.at);
      const next = due.shift()!;
      shown.push([next.at, next.step]);
      due.push(...welcomeTimers(next.step).map((t) => ({ at: next.at + t.afterMs, step: t.step })));
    }
    expect(shown).toEqual([
      [3000, 1],
      [3500, 2],
      [6000, 3],
      [6500, 10],
    ]);
  });
});

describe('addresses the tutorial player embeds', () => {
  const app = 'tolvane://localhost';
  it.each([
    ['an outside https page', 'https://demo.example/embed/abc', 'https://demo.example/embed/abc'],
    ['an outside http page', ' http://127.0.0.1:9000/demo ', 'http://127.0.0.1:9000/demo'],
    ['nothing configured', '', null],
    ['a script address', 'javascript:alert(1)', null],
    ['a data page', 'data:text/html,<script>parent.x()</script>', null],
    ['the app itself', 'tolvane://localhost/index.html', null],
    ['not an address', 'demo 2', null],
  ])('%s', (_label, address, expected) => {
    expect(embeddableAddress(address, app)).toBe(expected);
  });

  it("refuses a page on the app's own web origin", () => {
    expect(embeddableAddress('http://127.0.0.1:4173/#/', 'http://127.0.0.1:4173')).toBeNull();
  });

  it('takes demo n from the list, the second tutorial first', () => {
    const list = ['https://d.example/2', 'https://d.example/3', 'https://d.example/4', 'https://d.example/5'];
    expect([2, 3, 4, 5].map((n) => demoAddress(n, list, app))).toEqual(list);
    expect(demoAddress(5, list.slice(0, 3), app)).toBeNull();
  });
});

// @vitest-environment jsdom
// The guided tour's steps and ends, with driver.js replaced by a recorder of its configuration.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPinia, setActivePinia } from 'pinia';
import type { Config, DriveStep } from 'driver.js';

const tours = vi.hoisted(() => ({ made: [] as { config: Config; drive: ReturnType<typeof vi.fn>; destroy: ReturnType<typeof vi.fn> }[] }));
vi.mock('driver.js', () => ({
  driver: (config: Config) => {
    const tour = { config, drive: vi.fn(), destroy: vi.fn(), moveNext: vi.fn() };
    tours.made.push(tour);
    return tour;
  },
}));
vi.mock('driver.js/dist/driver.css', () => ({}));

const { startTour } = await import('./guidedTour');
const { useLayoutStore } = await import('../../stores/layout');
const { usePromptsStore } = await import('../../stores/prompts');

const ELEMENTS = ['files', 'togglePrompts', 'aiSwitch', 'agentSelector'];

beforeEach(() => {
  setActivePinia(createPinia());
  tours.made.length = 0;
  // the page the tour walks over; the placeholder card is made by the tour itself
  document.body.innerHTML = ELEMENTS.map((id) => `<div id="${id}"></div>`).join('');
});

/** Presses "Next" on step n (1-based) as driver.js would, with the tour as the hook's driver. */
async function next(n: number) {
  const tour = tours.made[0] as unknown as { config: Config; moveNext: ReturnType<typeof vi.fn> };
  const step = tour.config.steps![n - 1] as DriveStep;
  step.popover!.onNextClick!(undefined, step, { config: tour.config, state: {}, driver: tour } as never);
  await Promise.resolve();
  await new Promise((done) => setTimeout(done));
  return tour.moveNext;
}

describe('guided tour', () => {
  it.each(['', 'first_steps', 'PROJECT_CREATED'])('does nothing for the code "%s"', (code) => {
    const onDone = vi.fn();
    startTour(code, onDone);
    expect(tours.made).toHaveLength(0);
    expect(onDone).not.toHaveBeenCalled();
  });

  it('walks the first-steps tour over the interface, without progress, closable', () => {
    startTour('project_created');
    const [{ config, drive }] = tours.made;
    expect(drive).toHaveBeenCalledTimes(1);
    expect(config).toMatchObject({ showProgress: false, allowClose: true });
    expect(config.steps!.map((s) => [s.element ?? null, s.popover?.title])).toEqual([
      ['#files', 'Your Files'],
      ['#togglePrompts', 'Open AI Prompts'],
      ['#aiSwitch', 'AI Prompts'],
      ['#fakePromptResult', 'AI Prompt Result'],
      ['#fakePromptResultAdd', 'Use Prompt Result'],
      ['#agentSelector', 'AI Agents'],
      [null, "That's it!"],
    ]);
  });

  it('shows the placeholder result after step 3 and trades it for the analysis after step 5', async () => {
    const layout = useLayoutStore();
    const prompts = usePromptsStore();
    startTour('project_created');
    const moved = await next(3);
    expect(layout.fakePromptResult).toBe(true);
    expect(moved).toHaveBeenCalledTimes(1);
    await next(5);
    expect(layout.fakePromptResult).toBe(false);
    expect(prompts.analysisEnabled).toBe(true);
    expect(moved).toHaveBeenCalledTimes(2);
  });

  it('switches the right panel to the prompts view for the placeholder result', async () => {
    const layout = useLayoutStore();
    layout.currentRightMenuView = 'agentChat';
    startTour('project_created');
    await next(3);
    expect(layout.currentRightMenuView).toBe('prompts');
  });

  it.each([
    ['no project agents', ['agentSelector'], ['Your Files', 'Open AI Prompts', 'AI Prompts', 'AI Prompt Result', 'Use Prompt Result', "That's it!"]],
    ['no open page and a closed right panel', ['togglePrompts', 'aiSwitch'], ['Your Files', 'AI Agents', "That's it!"]],
  ])('leaves out the steps whose element the page lacks: %s', (_name, absent, titles) => {
    for (const id of absent) document.getElementById(id)?.remove();
    startTour('project_created');
    expect(tours.made[0].config.steps!.map((s) => s.popover?.title)).toEqual(titles);
  });

  it('ends through one hook however it ends, and then calls back once', () => {
    const onDone = vi.fn();
    startTour('project_created', onDone);
    const [{ config, destroy }] = tours.made;
    config.onDestroyStarted!(undefined, config.steps![0], {} as never);
    expect(destroy).toHaveBeenCalledTimes(1);
    expect(onDone).toHaveBeenCalledTimes(1);
  });
});

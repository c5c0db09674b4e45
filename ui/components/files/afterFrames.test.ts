import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterFrames } from './afterFrames';

describe('work put off until the page has drawn', () => {
  let frames: (() => void)[];
  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => frames.push(run));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => (frames[id - 1] = () => {}));
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });
  const drawFrame = () => frames.splice(0).forEach((run) => run());

  it.each([
    ['at once, in a task of its own', 0, 0],
    ['after one frame', 1, 1],
    ['after two frames', 2, 2],
  ])('runs %s', (_, wanted, drawn) => {
    const run = vi.fn();
    afterFrames(wanted, run);
    for (let i = 0; i < drawn; i++) {
      expect(run).not.toHaveBeenCalled();
      drawFrame();
    }
    // a frame is followed by a timer, so that the timers already due run first
    expect(run).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it('runs in a window that draws no frame', () => {
    const run = vi.fn();
    afterFrames(2, run);
    vi.advanceTimersByTime(250);
    expect(run).toHaveBeenCalledTimes(1);
    // a frame that comes late runs nothing twice
    drawFrame();
    vi.advanceTimersByTime(250);
    expect(run).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['before its frame', 0],
    ['between its frames', 1],
    ['after its frames', 2],
  ])('runs nothing once cancelled %s', (_, drawn) => {
    const run = vi.fn();
    const waiting = afterFrames(2, run);
    for (let i = 0; i < drawn; i++) drawFrame();
    waiting.cancel();
    drawFrame();
    drawFrame();
    vi.advanceTimersByTime(500);
    expect(run).not.toHaveBeenCalled();
  });
});

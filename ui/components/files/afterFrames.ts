// Work put off until the page has drawn: a timer set as a frame starts is due only once the engine
// has laid out and painted it, so the timers already due run first rather than after both.

/** Calls `run` in a task after `frames` frames have started; a hidden window draws none, so a short wait stands in. */
export function afterFrames(frames: number, run: () => void): { cancel(): void } {
  let frame = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let done = false;
  const next = (left: number) => {
    if (left === 0 || typeof requestAnimationFrame !== 'function') {
      timer = setTimeout(() => {
        done = true;
        run();
      }, 1);
      return;
    }
    const hidden = setTimeout(() => {
      cancelAnimationFrame(frame);
      next(left - 1);
    }, 100);
    frame = requestAnimationFrame(() => {
      clearTimeout(hidden);
      next(left - 1);
    });
    timer = hidden;
  };
  next(frames);
  return {
    cancel() {
      if (done) return;
      done = true;
      if (timer) clearTimeout(timer);
      if (typeof cancelAnimationFrame === 'function') cancelAnimationFrame(frame);
    },
  };
}

// What the welcome sequence, the tour list and the tutorial player show and when: plain data and
// small decisions, so that the dialogs stay thin.

/** The guided tour over the real interface that the first tutorial starts. */
export const FIRST_STEPS_TOUR = 'project_created';

export interface Tutorial {
  /** 1 to 5; also names its completion mark */
  number: number;
  label: string;
  color: string;
  description: string;
  duration: string;
  /** the first one walks the guided tour, the others play an embedded demo */
  kind: 'tour' | 'demo';
}

export const TUTORIALS: readonly Tutorial[] = [
  {
    number: 1,
    label: ' First steps ',
    color: 'green-5',
    description: ' Show me around Tolvane quickly. ',
    duration: ' 30 seconds ',
    kind: 'tour',
  },
  {
    number: 2,
    label: ' Writing with AI ',
    color: 'indigo-5',
    description: ' Explain AI for writing. ',
    duration: ' 1 minute ',
    kind: 'demo',
  },
  {
    number: 3,
    label: ' Brainstorming with AI ',
    color: 'indigo-5',
    description: ' Showcase AI for brainstorming. ',
    duration: ' 1 minute ',
    kind: 'demo',
  },
  {
    number: 4,
    label: ' Outlining & Planning ',
    color: 'indigo-5',
    description: ' Plan your project with ease. ',
    duration: ' 1 minute ',
    kind: 'demo',
  },
  {
    number: 5,
    label: ' Create AI Prompts ',
    color: 'indigo-5',
    description: ' Create your own AI prompts. ',
    duration: ' 1 minute ',
    kind: 'demo',
  },
];

/** The local-storage key of a tutorial's mark. */
export function tutorialCompletedKey(number: number): string {
  return `tutorial_${number}_completed`;
}

/** One change of the welcome sequence's step, due some time after the step it follows. */
export interface WelcomeTimer {
  afterMs: number;
  step: number;
}

/**
 * What a new step of the welcome sequence schedules: the welcome, a pause, the thanks, a pause,
 * and then the last view, which stays until the writer goes on.
 */
export function welcomeTimers(step: number): WelcomeTimer[] {
  if (step === -1 || step === 0) {
    return [
      { afterMs: 3000, step: 1 },
      { afterMs: 3500, step: 2 },
    ];
  }
  if (step === 2) {
    return [
      { afterMs: 2500, step: 3 },
      { afterMs: 3000, step: 10 },
    ];
  }
  return [];
}

/**
 * An outside page's address as the tutorial player may embed it, or null: only web addresses of
 * another origin, since a page on the app's own origin could script the app.
 */
export function embeddableAddress(address: string, appOrigin: string): string | null {
  const text = address.trim();
  if (!text) return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:') return null;
  if (url.origin === appOrigin) return null;
  return url.href;
}

/** The embed address of demo n (2 to 5) from the configured list, demo 2 first; null when unusable. */
export function demoAddress(number: number, addresses: readonly string[], appOrigin: string): string | null {
  return embeddableAddress(addresses[number - 2] ?? '', appOrigin);
}

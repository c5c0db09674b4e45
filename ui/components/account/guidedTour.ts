// The guided tour over the real interface, on driver.js. Loaded on demand by the layout store's
// `openTutorial`, so that driver.js stays out of the first download.
import { driver, type DriveStep, type DriverHook } from 'driver.js';
import 'driver.js/dist/driver.css';
import { nextTick } from 'vue';
import { FIRST_STEPS_TOUR } from '../../lib/onboarding';
import { useLayoutStore } from '../../stores/layout';
import { usePromptsStore } from '../../stores/prompts';

/** What the tour changes in the page on its way. */
export interface TourEffects {
  /** the right panel shows its prompts view, and the placeholder result card in it */
  showPlaceholderResult(): void;
  /** the card goes again and the selection analysis is on */
  leavePlaceholderResult(): void;
}

const AI_SWITCH_TEXT = [
  "Here's where you'll see AI results, organized into three tabs: Prompts, Chat, and Analysis. <br/><br/>",
  "<strong>Prompts</strong> shows results from AI prompts you've run. <br/>",
  '<strong>Chat</strong> lets you chat with AI that can navigate and edit your files. <br/>',
  '<strong>Analysis</strong> provides quick analysis of selected text using predefined functions.',
].join('\n');

/** "Next" that first changes the page and lets it render, so the next step finds its element. */
function thenNext(effect: () => void): DriverHook {
  return (_element, _step, { driver: tour }) => {
    effect();
    void nextTick(() => tour.moveNext());
  };
}

// shown by the tour itself (step 3's "Next"), so they are not in the page when it starts
const MADE_BY_THE_TOUR = new Set(['#fakePromptResult', '#fakePromptResultAdd']);

const inPage = (selector: string) => document.querySelector(selector) !== null;

/**
 * The steps of the first-steps tour, in order. A step whose element the page lacks (no project
 * agents, no open page) is left out instead of pointing at nothing; the placeholder card's steps
 * stay while the panel's view switch that makes it is there.
 */
export function firstStepsSteps(effects: TourEffects, isPresent: (selector: string) => boolean = inPage): DriveStep[] {
  const shown = (selector: string) => (MADE_BY_THE_TOUR.has(selector) ? isPresent('#aiSwitch') : isPresent(selector));
  return allSteps(effects).filter((step) => typeof step.element !== 'string' || shown(step.element));
}

function allSteps(effects: TourEffects): DriveStep[] {
  return [
    {
      element: '#files',
      popover: {
        title: 'Your Files',
        description: 'Here are your files! <br /><br />You can organize your project into multiple files, group them in folders and more.',
      },
    },
    {
      element: '#togglePrompts',
      popover: {
        title: 'Open AI Prompts',
        description:
          'Click this button to access AI prompts. <br/><br/> You can also select some text or place your cursor in the editor, and this button will appear.',
      },
    },
    {
      element: '#aiSwitch',
      popover: { title: 'AI Prompts', description: AI_SWITCH_TEXT, onNextClick: thenNext(effects.showPlaceholderResult) },
    },
    {
      element: '#fakePromptResult',
      popover: { title: 'AI Prompt Result', description: 'This is how an AI prompt response looks...' },
    },
    {
      element: '#fakePromptResultAdd',
      popover: {
        title: 'Use Prompt Result',
        description: 'If you like what AI wrote, click this button to quickly add the text to your file. <br/><br/>',
        onNextClick: thenNext(effects.leavePlaceholderResult),
      },
    },
    {
      element: '#agentSelector',
      popover: {
        title: 'AI Agents',
        description:
          'This button opens advanced AI agents that can refine your text or write entire sections for you. These are powerful tools for when you need more comprehensive assistance.',
      },
    },
    {
      popover: { title: "That's it!", description: 'These are the basics, go ahead and create something awesome!' },
    },
  ];
}

function pageEffects(): TourEffects {
  const layout = useLayoutStore();
  const prompts = usePromptsStore();
  return {
    showPlaceholderResult() {
      // the card lives in the prompts view of the right panel
      layout.currentRightMenuView = 'prompts';
      layout.fakePromptResult = true;
    },
    leavePlaceholderResult() {
      prompts.analysisEnabled = true;
      layout.fakePromptResult = false;
    },
  };
}

/** Starts the tour of that code; `onDone` runs when it ends, finished or closed. Other codes do nothing. */
export function startTour(code: string, onDone?: () => void): void {
  if (code !== FIRST_STEPS_TOUR) return;
  // driver.js reports onDestroyed only once a step has settled, so a tour closed at once would not
  // count as ended: every way out passes here instead
  const tour = driver({
    showProgress: false,
    allowClose: true,
    steps: firstStepsSteps(pageEffects()),
    onDestroyStarted: () => {
      tour.destroy();
      onDone?.();
    },
  });
  tour.drive();
}

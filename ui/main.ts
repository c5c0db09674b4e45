import 'quasar/src/css/index.sass';
import '@quasar/extras/material-icons/material-icons.css';
// the glyphs the application names; the whole icon sets follow the first screen
import 'virtual:first-screen-icons.css';
import './css/app.scss';
import App from './App.vue';
import { createAppInstance, loadBootSteps, quasarOptions, runBootModules } from './boot/appInstance';
import { bootImports } from './boot/steps';
import { installRelativeLinkHook } from './boot/relativeLinks';
import { installTooltipLayer } from './boot/tooltipLayer';
import { runsInDesktopApp } from './services/shell';
import { afterFirstScreen, markAppMounted, markStartupStep } from './services/startupMarks';
import { installAgentHandOff } from './components/agent/handOff';
import { warmSplitOffScreens, whenAPageIsOpen } from './components/frame/splitOffScreens';

// the first screen's icon fonts (asked for by the page's head) are made ready before its first
// icons are laid out: an icon is blank until its font face has loaded
for (const family of ['Material Icons', 'Material Design Icons', 'Line Awesome Brands']) void document.fonts.load(`24px "${family}"`);

async function start() {
  // Chromium places tooltips with CSS anchors, which must share a block with their buttons
  if (runsInDesktopApp()) installTooltipLayer(document);
  const instance = createAppInstance(App, quasarOptions);
  // what the writer may open next, so that nothing opened waits on a fetch or on its loader, and
  // its first showing runs code seen before
  const writing = whenAPageIsOpen(instance.store);
  void afterFirstScreen().then(() => warmSplitOffScreens(undefined, { context: instance.app._context, writing }));
  installAgentHandOff();
  // in a plain browser a relative link opens a tab of the app's own site, as it should
  if (runsInDesktopApp()) installRelativeLinkHook(document);
  // the shell's web view never paints blocks added under content-visibility: auto (see app.scss)
  if (runsInDesktopApp()) document.documentElement.classList.add('desktop-shell');
  const steps = await loadBootSteps(bootImports);
  markStartupStep('boot-steps-loaded');
  if ((await runBootModules(instance, steps)) === 'mounted') markAppMounted();
}

void start();
// icons named only by data (a pack's prompt, a hub item) need the whole sets
void afterFirstScreen().then(() => import('./css/iconSets'));
// the pages' own serif face (app.scss), ready before the first page goes in: asked for by the
// page's first layout, it came after it, and a long page was drawn in the fallback face and then
// laid out whole again in its own
void afterFirstScreen().then(() => document.fonts.load('400 1em customfont').catch(() => undefined));

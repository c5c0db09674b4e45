import 'quasar/src/css/index.sass';
import '@quasar/extras/material-icons/material-icons.css';
import '@quasar/extras/mdi-v7/mdi-v7.css';
import '@quasar/extras/line-awesome/line-awesome.css';
import './css/app.scss';
import App from './App.vue';
import { createAppInstance, loadBootSteps, quasarOptions, runBootModules } from './boot/appInstance';
import { bootImports } from './boot/steps';
import { installRelativeLinkHook } from './boot/relativeLinks';
import { runsInDesktopApp } from './services/shell';
import { markAppMounted, markStartupStep } from './services/startupMarks';

async function start() {
  const instance = createAppInstance(App, quasarOptions);
  // in a plain browser a relative link opens a tab of the app's own site, as it should
  if (runsInDesktopApp()) installRelativeLinkHook(document);
  // the shell's web view never paints blocks added under content-visibility: auto (see app.scss)
  if (runsInDesktopApp()) document.documentElement.classList.add('desktop-shell');
  const steps = await loadBootSteps(bootImports);
  markStartupStep('boot-steps-loaded');
  if ((await runBootModules(instance, steps)) === 'mounted') markAppMounted();
}

void start();

import 'quasar/src/css/index.sass';
import '@quasar/extras/material-icons/material-icons.css';
import '@quasar/extras/mdi-v7/mdi-v7.css';
import '@quasar/extras/line-awesome/line-awesome.css';
import './css/app.scss';
import App from './App.vue';
import { createAppInstance, loadBootSteps, quasarOptions, runBootModules } from './boot/appInstance';
import { bootImports } from './boot/steps';

async function start() {
  const instance = createAppInstance(App, quasarOptions);
  const steps = await loadBootSteps(bootImports);
  await runBootModules(instance, steps);
}

void start();

import 'quasar/src/css/index.sass';
import App from './App.vue';
import { createAppInstance, loadBootSteps, quasarOptions, runBootModules } from './boot/appInstance';
import { bootImports } from './boot/steps';

async function start() {
  const instance = createAppInstance(App, quasarOptions);
  const steps = await loadBootSteps(bootImports);
  await runBootModules(instance, steps);
}

void start();

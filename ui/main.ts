import { createApp } from 'vue';
import { Quasar, Dialog, Notify } from 'quasar';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';
import App from './App.vue';

const app = createApp(App);
app.use(Quasar, { config: { dark: true, notify: {} }, plugins: { Dialog, Notify } });
app.mount('#q-app');

// A plain page of the component pack: a layout with a header and one card holding a form, the
// size of a sign-in screen. It reports the frame after its mount, as the application does.
import { createApp, h } from 'vue';
import { Quasar, QLayout, QHeader, QToolbar, QToolbarTitle, QPageContainer, QPage, QCard, QCardSection, QInput, QBtn } from 'quasar';
import 'quasar/dist/quasar.css';

const App = {
  setup() {
    return () =>
      h(QLayout, { view: 'hHh lpR fFf' }, () => [
        h(QHeader, () => h(QToolbar, () => h(QToolbarTitle, () => 'Plain page'))),
        h(QPageContainer, () =>
          h(QPage, { class: 'q-pa-md' }, () =>
            h(QCard, () =>
              h(QCardSection, () => [h(QInput, { label: 'Email', modelValue: '' }), h(QBtn, { label: 'Sign in', color: 'primary' })]),
            ),
          ),
        ),
      ]);
  },
};
createApp(App).use(Quasar, {}).mount('#app');
requestAnimationFrame(() =>
  requestAnimationFrame(() =>
    fetch('/beacon/first-screen?at=' + (performance.timeOrigin + performance.now()), { cache: 'no-store' }).catch(() => {}),
  ),
);

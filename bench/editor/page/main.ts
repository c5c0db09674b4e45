// Mounts the page editor alone with a document of the asked size and records, for every key,
// the time from the key press to the editor's committed transaction.
import { createApp, h, ref } from 'vue';
import { createPinia } from 'pinia';
import { Quasar } from 'quasar';
import TextEditor from '../../../ui/components/editor/TextEditor.vue';
import { useEditorStore } from '../../../ui/stores/editor';
import '../../../ui/css/app.scss';

const words = Number(new URLSearchParams(location.search).get('words') ?? '500');
const paragraph = (i: number) => `<p>${Array.from({ length: 100 }, (_, j) => `word${(i * 100 + j) % 977}`).join(' ')}</p>`;
const html = Array.from({ length: Math.ceil(words / 100) }, (_, i) => paragraph(i)).join('');

const samples: number[] = [];
let pressed: number | null = null;
const content = ref(html);

const app = createApp({ render: () => h(TextEditor, { modelValue: content.value, pageId: 'bench' }) });
app.use(createPinia());
app.use(Quasar, {});
app.mount('#app');

window.addEventListener('keydown', () => (pressed = performance.now()), { capture: true });
const wait = setInterval(() => {
  const editor = useEditorStore().editor;
  if (!editor) return;
  clearInterval(wait);
  editor.on('transaction', ({ transaction }) => {
    if (pressed !== null && transaction.docChanged) {
      samples.push(performance.now() - pressed);
      pressed = null;
    }
  });
  editor.commands.focus('end');
  (window as unknown as { benchReady: boolean }).benchReady = true;
}, 10);

(window as unknown as { benchSamples: number[] }).benchSamples = samples;

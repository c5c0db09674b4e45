import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';
import { fileURLToPath } from 'node:url';

const uiRoot = fileURLToPath(new URL('./ui', import.meta.url));

export default defineConfig({
  // a benchmark may build its own page against the app's sources
  root: process.env.VITE_PAGE_ROOT ?? uiRoot,
  base: './',
  envPrefix: 'TOLVANE_',
  plugins: [vue({ template: { transformAssetUrls } }), quasar()],
  resolve: { alias: { src: uiRoot } },
  build: {
    outDir: fileURLToPath(new URL('./dist/spa', import.meta.url)),
    emptyOutDir: true,
    // the shell serves assets from its compiled-in table; no inline scripts or data URLs for scripts
    assetsInlineLimit: 0,
  },
});

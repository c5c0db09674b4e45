import { defineConfig, type Plugin } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';
import { fileURLToPath } from 'node:url';
import { firstScreenSheet, iconNamesInSources, wholeSheetWithoutFonts } from './scripts/iconStyles';

const uiRoot = fileURLToPath(new URL('./ui', import.meta.url));
const extrasExports = fileURLToPath(new URL('./node_modules/@quasar/extras/exports', import.meta.url));

// The icon sets' glyphs that the sources name, for the first screen; the whole sets load after it.
const ICON_SETS = ['mdi-v7', 'line-awesome'];
const FIRST_SCREEN_ICONS = 'virtual:first-screen-icons.css';
const WHOLE_ICON_SETS = 'virtual:whole-icon-sets.css';
const firstScreenIcons: Plugin = {
  name: 'tolvane:first-screen-icons',
  resolveId: (id) => (id === FIRST_SCREEN_ICONS || id === WHOLE_ICON_SETS ? '\0' + id : null),
  load(id) {
    if (id === '\0' + WHOLE_ICON_SETS) return ICON_SETS.map((set) => wholeSheetWithoutFonts(extrasExports, set)).join('\n');
    if (id !== '\0' + FIRST_SCREEN_ICONS) return null;
    const named = iconNamesInSources(uiRoot);
    return ICON_SETS.map((set) => firstScreenSheet(extrasExports, set, named)).join('\n');
  },
};

// The icon fonts of the first screen are asked for with the page, not once its first icons are laid
// out: the icons stay blank until their font has come.
const FIRST_SCREEN_FONTS = /^assets\/(?:materialdesignicons-webfont|flUhRq6tzZclQEJ|la-brands-400)[^/]*\.woff2$/;
const preloadIconFonts: Plugin = {
  name: 'tolvane:preload-icon-fonts',
  apply: 'build',
  transformIndexHtml: {
    order: 'post',
    handler: (_html, context) =>
      Object.keys(context.bundle ?? {})
        .filter((file) => FIRST_SCREEN_FONTS.test(file))
        .map((file) => ({
          tag: 'link',
          attrs: { rel: 'preload', as: 'font', type: 'font/woff2', crossorigin: '', href: `./${file}` },
          injectTo: 'head' as const,
        })),
  },
};

export default defineConfig({
  // a benchmark may build its own page against the app's sources
  root: process.env.VITE_PAGE_ROOT ?? uiRoot,
  base: './',
  envPrefix: 'TOLVANE_',
  plugins: [vue({ template: { transformAssetUrls } }), quasar(), firstScreenIcons, preloadIconFonts],
  resolve: {
    alias: [
      { find: /^src\//, replacement: uiRoot + '/' },
      // the icon fonts' style sheets are not in the package's export map
      { find: /^@quasar\/extras\/(.+\.css)$/, replacement: extrasExports + '/$1' },
    ],
  },
  // the tokenizer's worker imports its library at run time, which takes a module worker
  worker: { format: 'es' },
  build: {
    outDir: fileURLToPath(new URL('./dist/spa', import.meta.url)),
    emptyOutDir: true,
    // the shell serves assets from its compiled-in table; no inline scripts or data URLs for scripts
    assetsInlineLimit: 0,
    rolldownOptions: {
      // A run-time import of a module the app also imports statically gets a second copy of it.
      // For 'quasar' the run-time copy has no plug-ins installed: its notifications and dialogs
      // never show. The Quasar plug-in names that case; the bundler names the general one.
      onLog(level, log, handler) {
        const secondQuasar = log.plugin === 'vite:quasar:script' && log.message.includes('could not be transformed into per-file imports');
        if (log.code === 'INEFFECTIVE_DYNAMIC_IMPORT' || secondQuasar) throw new Error(log.message);
        handler(level, log);
      },
    },
  },
});

import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';
import { fileURLToPath } from 'node:url';

const uiRoot = fileURLToPath(new URL('./ui', import.meta.url));
const extrasExports = fileURLToPath(new URL('./node_modules/@quasar/extras/exports', import.meta.url));

export default defineConfig({
  plugins: [vue({ template: { transformAssetUrls } }), quasar()],
  resolve: {
    alias: [
      { find: /^src\//, replacement: uiRoot + '/' },
      // the icon fonts' style sheets are not in the package's export map
      { find: /^@quasar\/extras\/(.+\.css)$/, replacement: extrasExports + '/$1' },
    ],
  },
  test: {
    include: ['ui/**/*.test.ts', 'scripts/**/*.test.ts', 'stand-ins/**/*.test.ts', 'shell/**/*.test.ts', 'bench/**/*.test.ts'],
    environment: 'node',
    testTimeout: 20000,
    passWithNoTests: true,
    setupFiles: ['ui/test-support/setup.ts'],
  },
});

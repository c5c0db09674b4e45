// Lint for the web app, the stand-ins and the tests.
import tseslint from 'typescript-eslint';
import pluginVue from 'eslint-plugin-vue';

// the platform seams: only their own modules may touch them
const seams = {
  'no-restricted-globals': [
    'error',
    { name: 'localStorage', message: 'Local storage belongs to the stores that own its keys.' },
    { name: 'fetch', message: 'Talk to the outside through ui/services.' },
  ],
  'no-restricted-properties': [
    'error',
    { object: 'window', property: 'shellBridge', message: 'Only ui/services/shell.ts reaches the shell.' },
    { object: 'window', property: 'localStorage', message: 'Local storage belongs to the stores that own its keys.' },
  ],
};

export default tseslint.config(
  { ignores: ['dist/**', 'build/**', 'node_modules/**', 'shell/**', '**/*.d.ts'] },
  ...tseslint.configs.recommended,
  ...pluginVue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // templates follow the component pack's own attribute style
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      'vue/multi-word-component-names': 'off',
      'vue/v-on-event-hyphenation': 'off',
      'vue/attribute-hyphenation': 'off',
      'vue/html-closing-bracket-newline': 'off',
      'vue/html-indent': 'off',
      'vue/multiline-html-element-content-newline': 'off',
      'vue/valid-v-slot': ['error', { allowModifiers: true }],
      // pages and definitions are store records edited in place; components receive them as props
      'vue/no-mutating-props': 'off',
    },
  },
  {
    files: ['ui/**/*.ts', 'ui/**/*.vue'],
    ignores: ['ui/**/*.test.ts', 'ui/test-support/**'],
    rules: seams,
  },
  {
    files: ['ui/services/**', 'ui/stores/**', 'ui/lib/**'],
    rules: { 'no-restricted-globals': 'off', 'no-restricted-properties': 'off' },
  },
);

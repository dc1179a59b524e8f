import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

/** Imports a layer of src/ may not make: each layer uses only the layers below it. */
const layer = (files, forbidden) => ({
  files,
  rules: {
    'no-restricted-imports': [
      'error',
      {
        patterns: forbidden.map(([group, message]) => ({ group, message })),
      },
    ],
  },
});

const ABOVE_UI = 'ui/ is props-only: texts and data arrive as props';

export default tseslint.config(
  { ignores: ['dist/', 'node_modules/', 'e2e/artifacts/', 'bench/results/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['tests/**/*.{ts,tsx}', 'src/**/*.test.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    files: ['e2e/**/*.mjs', 'bench/**/*.{mjs,js,ts}', 'scripts/**/*.mjs', '*.config.{js,ts}'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    rules: {
      // An argument or binding named with a leading "_" is unused on purpose.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none' }],
    },
  },
  layer(
    ['src/ui/**'],
    [
      [['**/bridge', '**/bridge/**', '**/stores/**', '**/i18n/**', '**/screens/**', '**/app/**'], ABOVE_UI],
      [['react-router-dom', '@tanstack/react-query'], ABOVE_UI],
    ],
  ),
  layer(
    ['src/i18n/**', 'src/stores/**', 'src/lib/**'],
    [[['**/bridge', '**/bridge/**', '**/screens/**', '**/app/**'], 'a layer below the bridge']],
  ),
  layer(['src/bridge/**'], [[['**/screens/**', '**/app/**', '**/ui', '**/ui/**'], 'the bridge serves the screens, never the other way']]),
  layer(['src/screens/**'], [[['**/app/**'], 'screens get what the app owns through props']]),
);

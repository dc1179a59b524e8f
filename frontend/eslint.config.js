import { readdirSync } from 'node:fs';
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

/**
 * Imports a layer of src/ may not make: each layer uses only the layers below it.
 * A forbidden entry is a list of path globs, or one regular expression over the import text.
 */
const layer = (files, forbidden) => ({
  files,
  rules: {
    'no-restricted-imports': [
      'error',
      {
        patterns: forbidden.map(([paths, message]) => ({ ...(typeof paths === 'string' ? { regex: paths } : { group: paths }), message })),
      },
    ],
  },
});

const SCREEN_IMPORTS_APP = [['**/app/**'], 'screens get what the app owns through props'];
const SCREENS = new URL('./src/screens/', import.meta.url);
const SHARED_AREA = 'shared';
const SCREEN_AREAS = readdirSync(SCREENS, { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);
/** How many folders below screens/ the deepest source file sits. */
const SCREEN_DEPTH = Math.max(
  ...readdirSync(SCREENS, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => entry.parentPath.slice(SCREENS.pathname.length).split('/').filter(Boolean).length),
);

/**
 * A screen area imports only itself, screens/shared and the layers below; screens/shared imports no area.
 * Relative imports name another area only after climbing exactly as many folders as the file sits below
 * screens/, so each depth gets its own expression: a sub-folder that shares an area's name is not mistaken for it.
 */
const screenAreaBoundaries = () =>
  SCREEN_AREAS.flatMap((area) => {
    const others = SCREEN_AREAS.filter((other) => other !== area && other !== SHARED_AREA).join('|');
    const message =
      area === SHARED_AREA
        ? 'screens/shared serves every area and imports none'
        : 'a screen area imports only itself and screens/shared: move what two areas use into screens/shared';
    return Array.from({ length: SCREEN_DEPTH }, (_, index) =>
      layer(
        [`src/screens/${area}/${'*/'.repeat(index)}*`],
        [SCREEN_IMPORTS_APP, [`^(\\.\\./){${index + 1}}(${others})(/|$)|(^|/)screens/(${others})(/|$)`, message]],
      ),
    );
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
  layer(['src/screens/**'], [SCREEN_IMPORTS_APP]),
  ...screenAreaBoundaries(),
);

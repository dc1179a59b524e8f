// The page's own translation tables, so a journey names a control as the page does in a
// language instead of repeating its text.
import { readFile } from 'node:fs/promises';
import ts from 'typescript';

const loaded = new Map();

async function table(lang) {
  if (!loaded.has(lang)) {
    const source = await readFile(new URL(`../src/i18n/${lang}.ts`, import.meta.url), 'utf8');
    const { outputText } = ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext } });
    const module = await import(`data:text/javascript,${encodeURIComponent(outputText)}`);
    loaded.set(lang, Object.values(module)[0]);
  }
  return loaded.get(lang);
}

/** The text of a dotted key ("common.close") in a language's table. */
export async function text(key, lang = 'zh-CN') {
  const value = key.split('.').reduce((node, part) => node?.[part], await table(lang));
  if (typeof value !== 'string') throw new Error(`no text "${key}" in ${lang}`);
  return value;
}

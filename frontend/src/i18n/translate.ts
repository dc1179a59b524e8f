import { zhCN } from './zh-CN';
import { enUS } from './en-US';
import type { Table } from './table';

export const tables: Record<string, Table> = { 'zh-CN': zhCN, 'en-US': enUS };

export type Values = Record<string, string | number>;

export interface LookupOptions {
  values?: Values;
  /** Shown when no table holds the key (statuses, kinds: an unknown value shows itself). */
  default?: string;
}

type Node = string | readonly string[] | { readonly [key: string]: Node };

// Keys are built from stored values (a status, a kind): only a table's own entries answer, so
// "constructor" or "__proto__" never reach what every object inherits.
function ownEntry<V>(record: { readonly [key: string]: V }, key: string): V | undefined {
  return Object.hasOwn(record, key) ? record[key] : undefined;
}

function find(table: Table | undefined, key: string): Node | undefined {
  if (!table) return undefined;
  let node: Node | undefined = table as unknown as Node;
  for (const part of key.split('.')) {
    if (node === undefined || typeof node === 'string' || Array.isArray(node)) return undefined;
    node = ownEntry(node as { readonly [key: string]: Node }, part);
  }
  return node;
}

/** The value of a key in the given language, else in zh-CN. */
function resolve(lang: string, key: string): Node | undefined {
  const own = find(ownEntry(tables, lang), key);
  return own !== undefined ? own : find(zhCN, key);
}

function interpolate(text: string, values?: Values): string {
  if (!values) return text;
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => {
    const value = ownEntry(values, name);
    return value === undefined ? whole : String(value);
  });
}

/**
 * A key with a numeric `count` is first looked up with the language's plural category of that
 * count as a suffix ("assets.refs_one"), so a table words singulars where its language has them.
 */
function withPluralForms(lang: string, keys: readonly string[], values?: Values): readonly string[] {
  const count = values?.count;
  if (typeof count !== 'number') return keys;
  const category = new Intl.PluralRules(ownEntry(tables, lang) ? lang : 'zh-CN').select(count);
  return keys.flatMap((key) => [`${key}_${category}`, key]);
}

/**
 * Text of the first key (of one or several) that a table holds, with {{name}} placeholders
 * filled as plain text. Falls back to the default, else to the last key itself.
 */
export function translate(lang: string, keys: string | readonly string[], options: LookupOptions = {}): string {
  const given = typeof keys === 'string' ? [keys] : keys;
  const list = withPluralForms(lang, given, options.values);
  for (const key of list) {
    const node = resolve(lang, key);
    if (typeof node === 'string') return interpolate(node, options.values);
  }
  if (options.default !== undefined) return options.default;
  return given[given.length - 1] ?? '';
}

/** A key whose value is a list (genres, generation tips); empty when there is none. */
export function translateList(lang: string, key: string): string[] {
  const node = resolve(lang, key);
  return Array.isArray(node) ? [...node] : [];
}

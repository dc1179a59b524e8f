import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { zhCN } from '../src/i18n/zh-CN';
import { enUS } from '../src/i18n/en-US';
import { browserLanguage, chooseLanguage, languageStore, setLanguage } from '../src/i18n/language';
import { translate, translateList } from '../src/i18n/translate';

type Node = string | readonly string[] | { [key: string]: Node };

/** Every key path with its value, lists counted as leaves. */
function leaves(node: Node, prefix = ''): Map<string, string | readonly string[]> {
  const out = new Map<string, string | readonly string[]>();
  if (typeof node === 'string' || Array.isArray(node)) {
    out.set(prefix, node as string | readonly string[]);
    return out;
  }
  for (const [key, child] of Object.entries(node)) {
    for (const [path, value] of leaves(child as Node, prefix ? `${prefix}.${key}` : key)) out.set(path, value);
  }
  return out;
}

const zh = leaves(zhCN as unknown as Node);
const en = leaves(enUS as unknown as Node);
const placeholders = (text: string | readonly string[]) => [...String(text).matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe('translation tables', () => {
  it('hold the same keys, the same placeholders and the same list lengths in both languages', () => {
    expect([...en.keys()].sort()).toEqual([...zh.keys()].sort());
    for (const [key, text] of zh) {
      expect(placeholders(en.get(key)!), key).toEqual(placeholders(text));
      if (Array.isArray(text)) expect((en.get(key) as readonly string[]).length, key).toBe(text.length);
    }
  });

  // A text for every code the native side can give (tests/errorCodes.test.ts), the reset
  // code's own failure, the bridge's four connection losses (a session the server does not
  // know, one it refuses although it keyed the page, a tab without the page key and a server
  // nothing answers for) and a call cut off alone.
  it('have the 25 top-level entries, the 37 error texts and the two lists', () => {
    expect(Object.keys(zhCN)).toHaveLength(25);
    expect(Object.keys(zhCN.errors)).toHaveLength(37);
    expect(translateList('zh-CN', 'projects.genres')).toHaveLength(24);
    expect(translateList('en-US', 'gen.tips')).toHaveLength(22);
  });

  it('hold every key that the code names, and are never drawn as markup', () => {
    const root = join(__dirname, '..');
    const sources: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (/\.tsx?$/.test(name)) sources.push(path);
      }
    };
    walk(join(root, 'src'));
    const groups = Object.keys(zhCN).filter((key) => typeof (zhCN as Record<string, unknown>)[key] === 'object');
    // A key read as a list (tList, useTList) must name a list; every other key a text.
    const keyLiteral = new RegExp(`(tList\\()?'((?:${groups.join('|')})\\.[\\w.]+)'|t\\('(brandName|action)'\\)`, 'gi');
    const used = new Set<string>();
    const lists = new Set<string>();
    for (const file of sources) {
      for (const m of readFileSync(file, 'utf8').matchAll(keyLiteral)) (m[1] ? lists : used).add(m[2] ?? m[3]);
    }
    expect(used.size).toBeGreaterThan(40);
    // Translations are drawn as text: nothing in the interface sets markup from a string.
    for (const file of sources)
      expect(readFileSync(file, 'utf8'), file).not.toMatch(/dangerouslySetInnerHTML|\.innerHTML\s*=|insertAdjacentHTML/);
    for (const key of used) {
      expect(typeof zh.get(key), `${key} in zh-CN`).toBe('string');
      expect(typeof en.get(key), `${key} in en-US`).toBe('string');
    }
    for (const key of lists) {
      expect(Array.isArray(zh.get(key)), `${key} is a list in zh-CN`).toBe(true);
      expect(Array.isArray(en.get(key)), `${key} is a list in en-US`).toBe(true);
    }
  });
});

describe('lookup', () => {
  it.each<[string, string, string | string[], Parameters<typeof translate>[2], string]>([
    ['a key in the current language', 'en-US', 'common.save', {}, 'Save'],
    ['values inserted as plain text', 'zh-CN', 'tasks.failToast', { values: { code: '<b>E_X</b>' } }, '生成失败：<b>E_X</b>'],
    ['the first key a table holds', 'en-US', ['errors.E_NOT_A_CODE', 'errors.unknown'], {}, 'Operation failed, please retry'],
    ['the default for an unknown status', 'zh-CN', 'tasks.statuses.paused', { default: 'paused' }, 'paused'],
    ['a known status despite a default', 'zh-CN', 'tasks.statuses.queued', { default: 'queued' }, '排队中'],
    ['the key itself when nothing holds it', 'en-US', 'nope.missing', {}, 'nope.missing'],
    ['zh-CN for a language without a table', 'fr-FR', 'common.save', {}, '保存'],
    ['the empty emotion key', 'en-US', 'voice.emotions.', {}, 'Default'],
    ['a group is not a text', 'en-US', 'common', { default: '-' }, '-'],
    ['the singular form of a count of one', 'en-US', 'projects.episodes', { values: { count: 1 } }, '1 episode'],
    ['the plural form of other counts', 'en-US', 'projects.episodes', { values: { count: 0 } }, '0 episodes'],
    ['one form for every count in Chinese', 'zh-CN', 'projects.episodes', { values: { count: 1 } }, '1 集'],
    ['the plain key for a count without forms', 'en-US', 'assets.refBy', { values: { count: 1 } }, 'Referenced ×1'],
    // Values from stored data name keys: only the tables' own entries answer, never what every
    // object inherits.
    ['a status named like an inherited member', 'en-US', 'tasks.statuses.constructor', { default: 'constructor' }, 'constructor'],
    ['a status named like the prototype', 'en-US', 'tasks.statuses.__proto__', { default: '__proto__' }, '__proto__'],
    ['an inherited method at the top', 'zh-CN', 'toString', { default: '?' }, '?'],
    ['a status that walks into an inherited member', 'en-US', 'tasks.statuses.constructor.name', { default: '-' }, '-'],
    ['an inherited member under an inherited member', 'en-US', 'constructor.name', {}, 'constructor.name'],
    ['a language named like an inherited member', 'constructor', 'common.save', {}, '保存'],
  ])('%s', (_name, lang, keys, options, expected) => {
    expect(translate(lang, keys, options)).toBe(expected);
  });
});

describe('language choice', () => {
  it.each<[string | null, string, string]>([
    ['en-US', 'zh-CN', 'en-US'],
    ['zh-CN', 'en-GB', 'zh-CN'],
    ['', 'zh-TW', 'zh-CN'],
    [null, 'zh', 'zh-CN'],
    ['', 'fr-FR', 'en-US'],
    // Only a language with a table is taken from storage, which any local program can write.
    ['de-DE', 'zh-CN', 'zh-CN'],
    ['constructor', 'en-US', 'en-US'],
    ['__proto__', 'zh-CN', 'zh-CN'],
    ['toString', 'fr-FR', 'en-US'],
  ])('stored %j with browser %s → %s', (stored, browser, expected) => {
    expect(chooseLanguage(stored, browser)).toBe(expected);
  });

  it('stores the choice, and the empty text for "system"', () => {
    setLanguage('en-US');
    expect(localStorage.getItem('vm.lang')).toBe('en-US');
    expect(languageStore.getState().lang).toBe('en-US');
    setLanguage('system');
    expect(localStorage.getItem('vm.lang')).toBe('');
    expect(languageStore.getState().lang).toBe(browserLanguage(navigator.language));
  });
});

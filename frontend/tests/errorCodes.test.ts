// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { enUS } from '../src/i18n/en-US';
import { zhCN } from '../src/i18n/zh-CN';

// The failure codes as the native side defines them, read from its source rather than copied,
// so a code added there without a text here fails this test.
const nativeSrc = join(__dirname, '..', '..', 'src');

/** The fixed code table of the native side (core/app_error.cpp). */
function codeTable(): Set<string> {
  const source = readFileSync(join(nativeSrc, 'core', 'app_error.cpp'), 'utf8');
  const table = /kCodes\s*=\s*\{([^}]*)\}/.exec(source);
  expect(table, 'the code table in core/app_error.cpp').not.toBeNull();
  return new Set([...table![1].matchAll(/"(E_[A-Z_]+)"/g)].map((m) => m[1]));
}

/**
 * Every code literal of the native program. The cloud stand-in's own codes reach the page only
 * through the cloud client's list of kept codes (cloud/error_body.cpp) and the worker's list of
 * kept job codes, both in this source; any other code of the service reads as E_SERVER there.
 */
function producedCodes(): Set<string> {
  const codes = new Set<string>();
  for (const file of readdirSync(nativeSrc, { recursive: true, encoding: 'utf8' })) {
    if (!/\.(cpp|h)$/.test(file)) continue;
    const text = readFileSync(join(nativeSrc, file), 'utf8');
    for (const m of text.matchAll(/"(E_[A-Z][A-Z_]*)"/g)) codes.add(m[1]);
  }
  return codes;
}

describe('failure codes', () => {
  const table = codeTable();
  const produced = producedCodes();

  it('are all in the native code table', () => {
    expect(table.size).toBeGreaterThanOrEqual(28);
    expect([...produced].filter((code) => !table.has(code))).toEqual([]);
  });

  it.each([
    ['zh-CN', zhCN.errors],
    ['en-US', enUS.errors],
  ])('each have a text in %s', (_lang, errors) => {
    const missing = [...table].filter((code) => !(code in errors) || !(errors as Record<string, string>)[code]);
    expect(missing).toEqual([]);
  });
});

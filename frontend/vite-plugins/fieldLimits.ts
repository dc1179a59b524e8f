import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';

/**
 * The page knows how long each stored text may be from the native side's own table
 * (src/core/field_limits.*), read at every build: the module `virtual:field-limits` exports
 * the limit of each key the table names and the limit of every other key (a name).
 */
const MODULE_ID = 'virtual:field-limits';
const RESOLVED_ID = `\0${MODULE_ID}`;

export interface FieldLimits {
  byKey: Record<string, number>;
  otherKeys: number;
}

/** A constant's value: a number ("50'000") or a shifted size ("size_t{48} << 20"). */
function constantValue(expression: string): number | undefined {
  const literal = /^(\d[\d']*)$/.exec(expression);
  if (literal) return Number(literal[1].replaceAll("'", ''));
  const shifted = /^size_t\{(\d+)\}\s*<<\s*(\d+)$/.exec(expression);
  if (shifted) return Number(shifted[1]) * 2 ** Number(shifted[2]);
  return undefined;
}

/** Reads the native table from its header (the constants) and source (the keys). */
export function readFieldLimits(header: string, source: string): FieldLimits {
  const constants = new Map<string, number>();
  for (const [, name, expression] of header.matchAll(/constexpr size_t (k\w+) = ([^;]+);/g)) {
    const value = constantValue(expression.trim());
    if (value !== undefined) constants.set(name, value);
  }
  const valueOf = (name: string) => {
    const value = constants.get(name);
    if (value === undefined) throw new Error(`field limits: no plain value for ${name} in field_limits.h`);
    return value;
  };
  const byKey: Record<string, number> = {};
  for (const [, key, name] of source.matchAll(/KeyLimit\{"(\w+)", (k\w+)\}/g)) byKey[key] = valueOf(name);
  if (Object.keys(byKey).length === 0) throw new Error('field limits: no KeyLimit entries in field_limits.cpp');
  return { byKey, otherKeys: valueOf('kNameChars') };
}

export function fieldLimits(): Plugin {
  const nativeDir = fileURLToPath(new URL('../../src/core/', import.meta.url));
  const header = `${nativeDir}field_limits.h`;
  const source = `${nativeDir}field_limits.cpp`;
  return {
    name: 'velmora-field-limits',
    resolveId: (id) => (id === MODULE_ID ? RESOLVED_ID : undefined),
    load(id) {
      if (id !== RESOLVED_ID) return undefined;
      this.addWatchFile(header);
      this.addWatchFile(source);
      const limits = readFieldLimits(readFileSync(header, 'utf8'), readFileSync(source, 'utf8'));
      return `export const byKey = ${JSON.stringify(limits.byKey)};\nexport const otherKeys = ${limits.otherKeys};\n`;
    },
  };
}

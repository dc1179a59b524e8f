// @vitest-environment node
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { CLIP_DEFAULTS } from '../src/bridge/api/edit';

/** The default initialisers of the native clip fields (src/commands/edit/timeline.h), as page values. */
function nativeClipDefaults(): Record<string, string | number> {
  const header = readFileSync(join(__dirname, '..', '..', 'src', 'commands', 'edit', 'timeline.h'), 'utf8');
  const body = /struct ClipFields \{([^}]*)\}/.exec(header);
  expect(body, 'struct ClipFields in timeline.h').not.toBeNull();
  const out: Record<string, string | number> = {};
  for (const declaration of body![1].split(';')) {
    const match = /^\s*(?:\/\/[^\n]*\n\s*)*([\w:<>]+)\s+(.*)$/s.exec(declaration);
    if (!match) continue;
    for (const part of match[2].split(',')) {
      const [name, value] = part.split('=').map((s) => s.trim());
      if (value === undefined) out[name] = match[1] === 'std::string' ? '' : 0;
      else if (value.startsWith('"')) out[name] = JSON.parse(value) as string;
      else if (value.includes('::')) out[name] = value.split('::')[1].toLowerCase();
      else out[name] = Number(value);
    }
  }
  return out;
}

describe('clip defaults', () => {
  it('are the native ones', () => {
    const native = nativeClipDefaults();
    for (const [key, value] of Object.entries(CLIP_DEFAULTS)) expect(native[key], key).toBe(value);
  });
});

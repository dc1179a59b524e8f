// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { TEXT_WRITES, TYPED_TEXT_WRITES, withBasedOn } from '../src/bridge/textCommands';

const commandsDir = join(__dirname, '../../src/commands');

/** The commands of every native table whose handler reads a "basedOn" argument. */
function nativeBasedOnCommands(): string[] {
  const found: string[] = [];
  for (const group of readdirSync(commandsDir)) {
    let table: string;
    try {
      table = readFileSync(join(commandsDir, group, 'table.cpp'), 'utf8');
    } catch {
      continue;
    }
    // Each entry runs from its name to the next entry's name.
    const entries = [...table.matchAll(/^\s*(?:quick\()?\{"([a-z_]+)",/gm)];
    entries.forEach((entry, i) => {
      const body = table.slice(entry.index, entries[i + 1]?.index ?? table.length);
      if (body.includes('"basedOn"')) found.push(entry[1]);
    });
  }
  return found.sort();
}

describe('typed-text writes', () => {
  it('are the native commands that take the stored texts the typing began from', () => {
    expect(Object.keys(TYPED_TEXT_WRITES).sort()).toEqual(nativeBasedOnCommands());
  });

  it('are among the writes that reading commands wait for', () => {
    expect(Object.keys(TYPED_TEXT_WRITES).filter((command) => !TEXT_WRITES.has(command))).toEqual([]);
  });

  const cases: [string, string, object, object | undefined, object | undefined][] = [
    ['the bases of the texts sent', 'shot_update', { action_prompt: 'B' }, { action_prompt: 'A' }, { action_prompt: 'A' }],
    ['no base for a text not sent', 'episode_update', { script: 'S1' }, { script: 'S0', title: 'T0' }, { script: 'S0' }],
    ['no base for what is not a typed text', 'episode_update', { status: 'scripted' }, { status: 'planning' }, undefined],
    ['no basedOn when none was given', 'asset_update', { desc_prompt: 'D' }, undefined, undefined],
    ['an empty stored text is a base', 'project_update', { logline: 'L' }, { logline: '' }, { logline: '' }],
  ];
  it.each(cases)('send %s', (_name, command, patch, basedOn, sent) => {
    expect(withBasedOn(command, { id: 'x', patch }, basedOn)).toEqual(sent ? { id: 'x', patch, basedOn: sent } : { id: 'x', patch });
  });
});

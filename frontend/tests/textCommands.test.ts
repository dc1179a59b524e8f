// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { TEXT_WRITES, TYPED_TEXT_WRITES, withBasedOn } from '../src/bridge/textCommands';

const commandsDir = join(__dirname, '../../src/commands');

/** The commands of every native table whose handler reads a "basedOn" argument, with their group. */
function nativeBasedOnCommands(): [command: string, group: string][] {
  const found: [string, string][] = [];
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
      if (body.includes('"basedOn"')) found.push([entry[1], group]);
    });
  }
  return found.sort();
}

/**
 * The fields a native group checks against their bases: each `based_on.<field>` its sources
 * read, and for an object field the members its table of typed members names ("extra.age").
 */
function nativeTypedFields(group: string): string[] {
  const dir = join(commandsDir, group);
  const sources = readdirSync(dir)
    .filter((file) => file.endsWith('.cpp'))
    .map((file) => readFileSync(join(dir, file), 'utf8'))
    .join('\n');
  const fields = new Set([...sources.matchAll(/\bbased_on\.([a-z_]+)/g)].map((match) => match[1]));
  const members = /kTyped([A-Z][a-z]+)Members\[\]\s*=\s*\{([^;]*)\};/.exec(sources);
  if (members) {
    const field = members[1].toLowerCase();
    fields.delete(field);
    for (const [, member] of members[2].matchAll(/\{"([a-z_]+)",/g)) fields.add(`${field}.${member}`);
  }
  return [...fields].sort();
}

describe('typed-text writes', () => {
  it('are the native commands that take the stored texts the typing began from', () => {
    expect(Object.keys(TYPED_TEXT_WRITES).sort()).toEqual(nativeBasedOnCommands().map(([command]) => command));
  });

  it.each(nativeBasedOnCommands())('name each field %s checks, member by member', (command, group) => {
    expect([...TYPED_TEXT_WRITES[command]].sort()).toEqual(nativeTypedFields(group));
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
    [
      'the bases of the typed members of an object sent, a member stored as nothing as null',
      'asset_update',
      { extra: { age: 35, gender: '女', voice_id: 'v2', voice_name: '老周', avatar: null } },
      { extra: { age: 30, gender: null, voice_id: 'v1', voice_name: '老王', avatar: 'a.png' } },
      { extra: { age: 30, gender: null, voice_id: 'v1', avatar: 'a.png' } },
    ],
    [
      'no base for a member not sent',
      'asset_update',
      { name: 'N', extra: { avatar: 'b.png' } },
      { name: 'M', extra: { age: 30, avatar: null } },
      { name: 'M', extra: { avatar: null } },
    ],
    ['no base for a member with no base', 'asset_update', { extra: { age: 35 } }, { extra: {} }, undefined],
  ];
  it.each(cases)('send %s', (_name, command, patch, basedOn, sent) => {
    expect(withBasedOn(command, { id: 'x', patch }, basedOn)).toEqual(sent ? { id: 'x', patch, basedOn: sent } : { id: 'x', patch });
  });
});

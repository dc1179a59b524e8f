// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { localId } from './clipIdModel';
import { clip } from './testClips';

describe('localId', () => {
  it('is the base and the time when that is free', () => {
    expect(localId('vid-', 1700000000123, [clip('a', 0, 0, 1)])).toBe('vid-1700000000123');
    expect(localId('a-r', 1700000000123.7, [])).toBe('a-r1700000000123');
  });

  it('stays unique for clips made in the same millisecond', () => {
    let clips = [clip('a', 0, 0, 1)];
    const made: string[] = [];
    for (let i = 0; i < 4; i += 1) {
      const id = localId('text-', 42, clips);
      made.push(id);
      clips = [...clips, clip(id, 1, 0, 1)];
    }
    expect(made).toEqual(['text-42', 'text-42-2', 'text-42-3', 'text-42-4']);
  });
});

import { describe, expect, it } from 'vitest';
import { workbenchCounts } from './workbenchModel';

const damaged = (id: string) => ({ id, damaged: { code: 'E_DB', detail: 'bad value' } });

describe('workbench counts', () => {
  it.each([
    ['nothing loaded', undefined, undefined, { character: 0, scene: 0, prop: 0, episodes: 0, shots: 0, unreadable: 0 }],
    [
      'kinds counted apart, voices nowhere',
      [{ kind: 'character' }, { kind: 'prop' }, { kind: 'character' }, { kind: 'voice' }, { kind: 'scene' }],
      [],
      { character: 2, scene: 1, prop: 1, episodes: 0, shots: 0, unreadable: 0 },
    ],
    [
      'shots summed, a missing count adding nothing',
      [],
      [{ shot_count: 4 }, { shot_count: 0 }, { shot_count: 7 }, {}],
      { character: 0, scene: 0, prop: 0, episodes: 4, shots: 11, unreadable: 0 },
    ],
    [
      'damaged rows in no count, but told',
      [{ kind: 'character' }, damaged('a1'), damaged('')],
      [{ shot_count: 2 }, damaged('e1')],
      { character: 1, scene: 0, prop: 0, episodes: 1, shots: 2, unreadable: 3 },
    ],
  ])('%s', (_name, assets, episodes, expected) => {
    expect(workbenchCounts(assets, episodes)).toEqual(expected);
  });
});

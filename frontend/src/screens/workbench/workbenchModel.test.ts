import { describe, expect, it } from 'vitest';
import { workbenchCounts } from './workbenchModel';

describe('workbench counts', () => {
  it.each([
    ['nothing loaded', undefined, undefined, { character: 0, scene: 0, prop: 0, episodes: 0, shots: 0 }],
    [
      'kinds counted apart, voices nowhere',
      [{ kind: 'character' }, { kind: 'prop' }, { kind: 'character' }, { kind: 'voice' }, { kind: 'scene' }],
      [],
      { character: 2, scene: 1, prop: 1, episodes: 0, shots: 0 },
    ],
    [
      'shots summed, a missing count adding nothing',
      [],
      [{ shot_count: 4 }, { shot_count: 0 }, { shot_count: 7 }, {}],
      { character: 0, scene: 0, prop: 0, episodes: 4, shots: 11 },
    ],
  ])('%s', (_name, assets, episodes, expected) => {
    expect(workbenchCounts(assets, episodes)).toEqual(expected);
  });
});

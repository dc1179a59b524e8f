import { describe, expect, it } from 'vitest';
import { boardSummary, filterEpisodes, selectedShot, shotStatus, shownEpisode } from './shotBoardModel';

const episodes = [1, 2, 3, 13, 30, 103].map((no) => ({ id: `ep${no}`, no, title: no === 2 ? 'Rain Night 雨夜' : null }));

describe('shot board', () => {
  it.each([
    ['', [1, 2, 3, 13, 30, 103]],
    ['  ', [1, 2, 3, 13, 30, 103]],
    ['e03', [3]],
    [' E03 ', [3]],
    ['3', [3, 13, 30, 103]],
    ['e1', [13, 103]],
    ['rain', [2]],
    ['雨夜', [2]],
    ['e99', []],
  ])('the filter %j finds episodes %j', (filter, found) => {
    expect(filterEpisodes(episodes, filter).map((ep) => ep.no)).toEqual(found);
  });

  it('shows the chosen episode, else the first, else none', () => {
    expect(shownEpisode(episodes, 'ep13')?.no).toBe(13);
    expect(shownEpisode(episodes, 'gone')?.no).toBe(1);
    expect(shownEpisode(episodes, null)?.no).toBe(1);
    expect(shownEpisode([], 'ep1')).toBeNull();
  });

  it('selects the remembered shot, else the first, with the shot before it', () => {
    const shots = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
    expect(selectedShot(shots, 'c')).toEqual({ shot: { id: 'c' }, previous: { id: 'b' } });
    expect(selectedShot(shots, 'a')).toEqual({ shot: { id: 'a' }, previous: null });
    expect(selectedShot(shots, 'deleted')).toEqual({ shot: { id: 'a' }, previous: null });
    expect(selectedShot(shots, undefined)).toEqual({ shot: { id: 'a' }, previous: null });
    expect(selectedShot([], 'a')).toEqual({ shot: null, previous: null });
  });

  it('sums the shots and their seconds', () => {
    expect(boardSummary([{ duration_s: 5 }, { duration_s: 12 }])).toEqual({ count: 2, secs: 17 });
    expect(boardSummary([])).toEqual({ count: 0, secs: 0 });
  });

  it.each<[string, number, string | null, string | null, string]>([
    ['a running task wins over takes', 2, 't1', 'polling', 'generating'],
    ['a queued task', 0, null, 'queued', 'generating'],
    ['a task being submitted', 0, null, 'submitted', 'generating'],
    ['takes with a chosen one', 2, 't1', 'succeeded', 'done'],
    ['takes, none chosen, newest task failed', 2, null, 'failed', 'review'],
    ['no takes, task canceled', 0, null, 'canceled', 'none'],
    ['never generated', 0, null, null, 'none'],
  ])('%s', (_name, take_count, selected_take_id, last_task_status, status) => {
    expect(shotStatus({ take_count, selected_take_id, last_task_status })).toBe(status);
  });
});

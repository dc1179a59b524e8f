import { describe, expect, it } from 'vitest';
import { isActive, type TaskDTO } from '../../bridge/api/task';
import { clampPage, errorLine, pageCount, rowAction, showsDate, statusColor, targetLabel } from './tasksModel';

describe('pages', () => {
  it.each([
    [undefined, 1],
    [0, 1],
    [20, 1],
    [21, 2],
    [20_000, 1000],
  ])('%s tasks make %i pages', (count, pages) => {
    expect(pageCount(count)).toBe(pages);
  });

  it.each([
    [0, 1, 0],
    [2, 3, 2],
    [2, 2, 1],
    [5, 1, 0],
    [0, 3, 0],
  ])('index %i of %i pages shows index %i', (index, pages, shown) => {
    expect(clampPage(index, pages)).toBe(shown);
  });
});

describe('a row', () => {
  // status, badge colour, activity bar, action
  it.each([
    ['queued', 'gray', true, 'cancel'],
    ['submitted', 'accent', true, null],
    ['polling', 'accent', true, null],
    ['succeeded', 'ok', false, null],
    ['failed', 'err', false, 'retry'],
    ['canceled', 'gray', false, 'retry'],
    ['paused', 'gray', false, null],
  ])('%s: %s badge, active %s, action %s', (status, color, active, action) => {
    expect(statusColor(status)).toBe(color);
    expect(isActive(status)).toBe(active);
    expect(rowAction(status)).toBe(action);
  });

  it('names its target by type and the last 8 characters of the id', () => {
    expect(targetLabel({ target_type: 'shot', target_id: '0190a7c2-5b1e-7f00-9d3c-1a2b3c4d5e6f' })).toBe('shot:3c4d5e6f');
    expect(targetLabel({ target_type: 'asset', target_id: 'a1' })).toBe('asset:a1');
  });

  it.each<[Pick<TaskDTO, 'status' | 'error_code' | 'error_msg'>, string | null]>([
    [{ status: 'failed', error_code: 'E_SERVER', error_msg: 'no video url' }, 'E_SERVER: no video url'],
    [{ status: 'failed', error_code: null, error_msg: 'timed out' }, ': timed out'],
    [{ status: 'failed', error_code: 'E_SERVER', error_msg: null }, null],
    [{ status: 'failed', error_code: 'E_SERVER', error_msg: '' }, null],
    [{ status: 'canceled', error_code: 'E_SERVER', error_msg: 'x' }, null],
  ])('error line of %j', (task, line) => {
    expect(errorLine(task)).toBe(line);
  });
});

describe('a time', () => {
  const now = new Date(2026, 11, 14, 9, 30).getTime();
  it.each([
    ['earlier today', new Date(2026, 11, 14, 0, 0, 1), false],
    ['later today', new Date(2026, 11, 14, 23, 59), false],
    ['yesterday evening', new Date(2026, 11, 13, 23, 59), true],
    ['the same day a year before', new Date(2025, 11, 14, 9, 30), true],
  ])('made %s shows its date: %s', (_when, created, dated) => {
    expect(showsDate(created.getTime(), now)).toBe(dated);
  });
});

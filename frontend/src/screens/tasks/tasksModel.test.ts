import { describe, expect, it } from 'vitest';
import { isActive, type TaskDTO } from '../../bridge/api/task';
import {
  accountAwaited,
  clampPage,
  errorLine,
  heldPage,
  pageCount,
  rowAction,
  serviceElsewhere,
  showsDate,
  statusColor,
  targetLabel,
} from './tasksModel';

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

  it.each<[Pick<TaskDTO, 'error_code' | 'job_account_email'>, string | null]>([
    [{ error_code: 'E_OTHER_ACCOUNT', job_account_email: 'a@x.test' }, 'a@x.test'],
    [{ error_code: 'E_OTHER_ACCOUNT', job_account_email: null }, null],
    [{ error_code: 'E_NOT_FOUND', job_account_email: 'a@x.test' }, null],
  ])('account awaited by %j', (task, email) => {
    expect(accountAwaited(task)).toBe(email);
  });

  it.each<[string | null, string | undefined, string | null]>([
    ['http://127.0.0.1:7002', 'http://127.0.0.1:7001', 'http://127.0.0.1:7002'],
    ['http://127.0.0.1:7001', 'http://127.0.0.1:7001', null],
    ['http://127.0.0.1:7002', undefined, 'http://127.0.0.1:7002'],
    [null, 'http://127.0.0.1:7001', null],
    ['http://127.0.0.1:7001/api', 'HTTP://127.0.0.1:7001/api/', null],
    ['http://127.0.0.1:7001/api', 'http://127.0.0.1:7001/API', 'http://127.0.0.1:7001/api'],
  ])('job posted at %j with %j set: elsewhere %j', (jobService, serviceNow, elsewhere) => {
    expect(serviceElsewhere({ job_service: jobService }, serviceNow)).toBe(elsewhere);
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

describe('rows held in their places', () => {
  const row = (id: string, status = 'queued') => ({ id, status });
  const ids = (rows: { id: string }[]) => rows.map((r) => r.id).join(' ');
  const fresh = (count: number) => Array.from({ length: count }, (_, i) => row(`n${i}`));
  const held = [row('c'), row('b'), row('a')];

  // what was last read (newest first), the rows shown, waiting, more, how deep to read next
  it.each([
    ['nothing came', [row('c'), row('b'), row('a')], 'c b a', 0, false, 20],
    ['two came above', [row('e'), row('d'), row('c'), row('b'), row('a')], 'c b a', 2, false, 22],
    ['not read yet', [], 'c b a', 0, false, 20],
    [
      'a row ended meanwhile: its new state shows in its place',
      [row('d'), row('c'), row('b', 'canceled'), row('a')],
      'c b a',
      1,
      false,
      21,
    ],
    ['more came than the read reaches', [row('x'), row('y')], 'c b a', 2, true, 22],
  ])('%s', (_, latest, shown, waiting, more, reach) => {
    const view = heldPage(held, latest);
    expect([ids(view.rows), view.waiting, view.more, view.reach]).toEqual([shown, waiting, more, reach]);
    expect(view.rows.map((r) => r.status)).toEqual(held.map((r) => latest.find((l) => l.id === r.id)?.status ?? r.status));
  });

  it('reads at most one page past the held rows, and shows the first page when nothing is held', () => {
    expect(heldPage(held, [...fresh(37), ...held]).reach).toBe(40);
    expect(ids(heldPage(null, fresh(25)).rows)).toBe(ids(fresh(20)));
  });

  it('matches no row by an id too damaged to read', () => {
    const damaged = { id: '', status: 'damaged' };
    const view = heldPage([damaged, row('a')], [{ id: '', status: 'other' }, damaged, row('a')]);
    expect(view.rows[0]).toBe(damaged);
    expect(view.waiting).toBe(2);
  });
});

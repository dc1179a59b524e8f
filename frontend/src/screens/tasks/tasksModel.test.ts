import { describe, expect, it } from 'vitest';
import { answerLostAfterPost, endedOnForeignAnswers, isActive, targetDeleted, type TaskDTO } from '../../bridge/api/task';
import { makeTask } from '../../../tests/support/taskFixtures';
import {
  accountAwaited,
  clampPage,
  errorLine,
  heldPage,
  pageCount,
  rowAction,
  rowNote,
  serviceElsewhere,
  showsDate,
  statusColor,
  targetLabel,
  type Whereabouts,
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

// The native details, word for word, of the failures the page tells in the director's language.
const FOREIGN =
  '查询这个生成任务时收到的都不是服务本身的回答（HTTP 404: 404 page not found），已持续 10 分钟，任务已保留。重试会再次向服务查询，不会重新生成，也不会再次扣费。';
const LOST = '服务可能已收到这个生成任务并会为它扣费，只是回答没有送到。重试会再次提交，可能再次扣费。原因：';
const DELETED = '这段视频所属的镜头或分集已被删除，结果无法保存。重试不会重新下载，也不会重新生成。';

describe('a failure told apart by its detail', () => {
  const kinds = (task: Pick<TaskDTO, 'error_code' | 'error_msg'>) =>
    [
      endedOnForeignAnswers(task) && 'foreign answers',
      answerLostAfterPost(task) && 'answer lost',
      targetDeleted(task) && 'target deleted',
    ].filter(Boolean);

  // code, native detail, the kinds it is taken for
  it.each<[string | null, string | null, string[]]>([
    ['E_NETWORK', FOREIGN, ['foreign answers']],
    ['E_SERVER', FOREIGN, []],
    ['E_SERVER', `${LOST}HTTP 504: Gateway Timeout`, ['answer lost']],
    ['E_NETWORK', `${LOST}Empty reply from server`, ['answer lost']],
    ['E_NOT_FOUND', `${LOST}HTTP 404`, []],
    ['E_NOT_FOUND', DELETED, ['target deleted']],
    ['E_DB', DELETED, []],
    // Today's words of a failure before anything was accepted, and the words quoted inside another detail.
    ['E_NETWORK', "Couldn't connect to server", []],
    ['E_NETWORK', `原因：${FOREIGN}`, []],
    ['E_NOT_FOUND', null, []],
    [null, DELETED, []],
  ])('%s "%s": %j', (code, detail, expected) => {
    expect(kinds({ error_code: code, error_msg: detail })).toEqual(expected);
  });
});

describe("a row's note", () => {
  const HERE = 'http://127.0.0.1:7001/api';
  const THERE = 'http://127.0.0.1:7002/api';
  const EMAIL = 'a@velmora.test';
  const kept = { status: 'failed', error_code: 'E_OTHER_ACCOUNT', error_msg: '这个生成任务是用…', job_account_email: EMAIL } as const;
  const met = { passing_answer: 'HTTP 404: 404 page not found', passing_since: 1000 };
  const answerAt = { answer: met.passing_answer, time: '@1000' };
  const at = (service: string | undefined, email: string | null | undefined): Whereabouts => ({ service, email });

  // the task, where the director is, what the row tells (key and values, or the native line), whether as a failure
  it.each<[string, Partial<TaskDTO>, Whereabouts, unknown, boolean | null]>([
    [
      'polling through answers that pass',
      { status: 'polling', ...met },
      at(HERE, EMAIL),
      { key: 'tasks.foreignAnswers', values: answerAt },
      false,
    ],
    [
      'asking for a kept job through them',
      { status: 'queued', ...met },
      at(HERE, EMAIL),
      { key: 'tasks.foreignAnswers', values: answerAt },
      false,
    ],
    ['polling with the service answering', { status: 'polling' }, at(HERE, EMAIL), null, null],
    ['done, the answers behind it', { status: 'succeeded', ...met }, at(HERE, EMAIL), null, null],
    [
      'ended on them',
      { status: 'failed', error_code: 'E_NETWORK', error_msg: FOREIGN, ...met },
      at(HERE, EMAIL),
      { key: 'tasks.foreignAnswersEnded', values: answerAt },
      true,
    ],
    [
      'ended on them, none named',
      { status: 'failed', error_code: 'E_NETWORK', error_msg: FOREIGN },
      at(HERE, EMAIL),
      { key: 'tasks.foreignAnswersEndedUnnamed' },
      true,
    ],
    [
      'its answer lost after the post',
      { status: 'failed', error_code: 'E_SERVER', error_msg: `${LOST}HTTP 502: <html>` },
      at(HERE, EMAIL),
      { key: 'tasks.answerLost', values: { reason: 'HTTP 502: <html>' } },
      true,
    ],
    [
      'its shot deleted',
      { status: 'failed', error_code: 'E_NOT_FOUND', error_msg: DELETED },
      at(HERE, EMAIL),
      { key: 'tasks.targetDeleted' },
      true,
    ],
    [
      'failed otherwise',
      { status: 'failed', error_code: 'E_NETWORK', error_msg: "Couldn't connect to server" },
      at(HERE, EMAIL),
      "E_NETWORK: Couldn't connect to server",
      true,
    ],
    ['cancelled after a failure', { status: 'canceled', error_code: 'E_SERVER', error_msg: 'x' }, at(HERE, EMAIL), null, null],
    [
      'kept, another service set',
      { ...kept, job_service: HERE },
      at(THERE, EMAIL),
      { key: 'tasks.otherService', values: { email: EMAIL, service: HERE } },
      true,
    ],
    [
      'kept, another account signed in',
      { ...kept, job_service: HERE },
      at(HERE, 'b@velmora.test'),
      { key: 'tasks.otherAccount', values: { email: EMAIL } },
      true,
    ],
    [
      'kept, nobody signed in',
      { ...kept, job_service: HERE },
      at(HERE, null),
      { key: 'tasks.otherAccount', values: { email: EMAIL } },
      true,
    ],
    [
      'kept, the account not read yet',
      { ...kept, job_service: HERE },
      at(HERE, undefined),
      { key: 'tasks.otherAccount', values: { email: EMAIL } },
      true,
    ],
    [
      'kept, the address not read yet',
      { ...kept, job_service: HERE },
      at(undefined, EMAIL),
      { key: 'tasks.otherService', values: { email: EMAIL, service: HERE } },
      true,
    ],
    [
      'kept, back on its service and account',
      { ...kept, job_service: HERE },
      at(`${HERE}/`, EMAIL),
      { key: 'tasks.accountBack', values: { email: EMAIL } },
      true,
    ],
    [
      'kept by an earlier build without its service, its account back',
      kept,
      at(HERE, EMAIL),
      { key: 'tasks.accountBack', values: { email: EMAIL } },
      true,
    ],
  ])('%s', (_, task, here, told, failure) => {
    const note = rowNote(makeTask(1, task), here, (ms) => `@${ms}`);
    expect(note && [note.told, note.failure]).toEqual(told === null ? null : [told, failure]);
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

import { screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import type { TaskDTO } from '../src/bridge/api/task';
import { translate, type Values } from '../src/i18n/translate';
import { renderApp } from './support/renderApp';
import { makeTask } from './support/taskFixtures';
import { preloadPages } from './support/preloadPages';

// What a task row says of its job in the director's language: the answers its polls meet that
// are not the service's own, the failures the page tells apart by their native detail, and the
// advice of a job kept for its own service and account, which follows an address changed
// elsewhere (another tab, an agent, a command).

beforeAll(() => preloadPages('/p/p1/tasks'));

const HERE = 'http://127.0.0.1:7001/api';
const THERE = 'http://127.0.0.1:7002/api';
const EMAIL = 'a@velmora.test';
const ANSWER = 'HTTP 404: 404 page not found';
const SINCE = new Date().setHours(13, 4, 5);
// The time of day in the page's own locale, as the row's creation time is shown.
const TIME = '(13|0?1).04.05( PM)?';

const rows = () => within(screen.getAllByRole('list').at(-1)!).getAllByRole('listitem');
const toastTexts = () => screen.queryAllByRole('status').map((toast) => toast.textContent);
const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
/** The words of `key` in `lang`, with the time of day `SINCE` in place of {{time}}. */
const wordsAt = (lang: 'zh-CN' | 'en-US', key: string, values: Values = {}) =>
  new RegExp(escaped(translate(lang, key, { values: { ...values, time: '\u0000' } })).replace('\u0000', TIME));

function tasksPage(lang: 'zh-CN' | 'en-US', task: TaskDTO, settings = { server_base_url: HERE }) {
  return renderApp({
    route: '/p/p1/tasks',
    lang,
    answers: {
      project_get: { id: 'p1', title: 'Night Train', style_prompt: '' },
      auth_status: { logged_in: true, email: EMAIL, nickname: 'a', credits: 0 },
      task_stats: { active: 0, today_succeeded: 0, failed: 1, total: 1 },
      settings_get: settings,
      task_count: 1,
      task_list: [task],
    },
  });
}

describe('a row whose polls meet answers that are not the service’s own', () => {
  it.each(['zh-CN', 'en-US'] as const)('names the answer and since when, and that the job is kept (%s)', async (lang) => {
    tasksPage(lang, makeTask(1, { status: 'polling', passing_answer: ANSWER, passing_since: SINCE }));
    const told = wordsAt(lang, 'tasks.foreignAnswers', { answer: ANSWER });
    await waitFor(() => expect(rows()[0].textContent).toMatch(told));
    expect(within(rows()[0]).getByTitle(told)).not.toHaveClass('text-err');
  });
});

describe('a failure told in the director’s language, never by the native detail', () => {
  const LOST = '服务可能已收到这个生成任务并会为它扣费，只是回答没有送到。重试会再次提交，可能再次扣费。原因：';
  // the failure, the words the row shows
  it.each<[string, Partial<TaskDTO>, RegExp]>([
    [
      'the polls met nothing but answers not the service’s own',
      {
        error_code: 'E_NETWORK',
        error_msg: '查询这个生成任务时收到的都不是服务本身的回答（HTTP 404: 404 page not found），已持续 10 分钟，任务已保留。',
        passing_answer: ANSWER,
        passing_since: SINCE,
      },
      wordsAt('en-US', 'tasks.foreignAnswersEnded', { answer: ANSWER }),
    ],
    [
      'a gateway lost the post’s answer',
      { error_code: 'E_SERVER', error_msg: `${LOST}HTTP 504: Gateway Timeout` },
      wordsAt('en-US', 'tasks.answerLost', { reason: 'HTTP 504: Gateway Timeout' }),
    ],
    [
      'the connection closed after the post',
      { error_code: 'E_NETWORK', error_msg: `${LOST}Empty reply from server` },
      wordsAt('en-US', 'tasks.answerLost', { reason: 'Empty reply from server' }),
    ],
    [
      'the shot was deleted while the job ran',
      { error_code: 'E_NOT_FOUND', error_msg: '这段视频所属的镜头或分集已被删除，结果无法保存。重试不会重新下载，也不会重新生成。' },
      wordsAt('en-US', 'tasks.targetDeleted'),
    ],
  ])('%s', async (_, failure, told) => {
    tasksPage('en-US', makeTask(1, { status: 'failed', ...failure }));
    await waitFor(() => expect(rows()[0].textContent).toMatch(told));
    const note = within(rows()[0]).getByTitle(told);
    expect(note).toHaveClass('text-err');
    // The native reason may follow the words; no other Chinese text is shown.
    expect(note.textContent!.replace(/原因：.*/, '')).not.toMatch(/[\u4e00-\u9fff]/);
    expect(within(rows()[0]).getByRole('button', { name: 'Retry ↻' })).toBeEnabled();
  });
});

describe('a job kept for its own service and account', () => {
  const polling = makeTask(1, { status: 'polling', job_service: HERE, job_account_email: EMAIL, provider_task_id: 'job-1' });
  const kept = {
    ...polling,
    status: 'failed',
    error_code: 'E_OTHER_ACCOUNT',
    error_msg: `这个生成任务是用服务地址 ${HERE} 上的账号 ${EMAIL} 提交的，当前设置的服务地址查不到它。`,
  } as const;

  it('an address moved elsewhere ends the run keeping the job: the row names where it waits, the toast says so in words', async () => {
    const app = tasksPage('zh-CN', polling);
    await waitFor(() => expect(rows()[0]).toHaveTextContent('生成中'));
    // Another tab, an agent or a command sets the other service's address; the queue ends the run.
    app.answer('settings_get', { server_base_url: THERE });
    app.answer('task_list', [kept]);
    await app.emit('task_updated', kept);
    const where = translate('zh-CN', 'tasks.otherService', { values: { email: EMAIL, service: HERE } });
    await waitFor(() => expect(rows()[0]).toHaveTextContent(where));
    expect(toastTexts()).toEqual([translate('zh-CN', 'tasks.keptToast', { values: { email: EMAIL, service: HERE } })]);
    expect(toastTexts().join()).not.toMatch(/E_OTHER_ACCOUNT|生成失败/);
  });

  it.each(['zh-CN', 'en-US'] as const)(
    'back on its service and account, set elsewhere, the row says the retry fetches the paid result (%s)',
    async (lang) => {
      const app = tasksPage(lang, kept, { server_base_url: THERE });
      await waitFor(() =>
        expect(rows()[0]).toHaveTextContent(translate(lang, 'tasks.otherService', { values: { email: EMAIL, service: HERE } })),
      );
      app.answer('settings_get', { server_base_url: HERE });
      await waitFor(() => expect(rows()[0]).toHaveTextContent(translate(lang, 'tasks.accountBack', { values: { email: EMAIL } })));
      expect(app.argsOf('settings_set')).toEqual([]);
    },
  );
});

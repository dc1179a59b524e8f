import { screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { translate } from '../src/i18n/translate';
import { fail, renderApp } from './support/renderApp';
import { makeTask } from './support/taskFixtures';
import { preloadPages } from './support/preloadPages';

// A job belongs to the service and the account that posted it: a task whose job was posted at
// another service than the one set now names both, in the director's language, on its row and
// in the toast of a refused retry; its retry stays pressable.

beforeAll(() => preloadPages('/p/p1/tasks'));

const HERE = 'http://127.0.0.1:7001';
const THERE = 'http://127.0.0.1:7002';
const EMAIL = 'a@velmora.test';
const refused = (message: string) => ({ error_code: 'E_OTHER_ACCOUNT', error_msg: message, job_account_email: EMAIL });

const rows = () => within(screen.getAllByRole('list').at(-1)!).getAllByRole('listitem');
const toastTexts = () => screen.queryAllByRole('status').map((toast) => toast.textContent);

describe('a task whose job waits for its account', () => {
  it.each([
    { lang: 'zh-CN', service: THERE, key: 'tasks.otherService' },
    { lang: 'en-US', service: THERE, key: 'tasks.otherService' },
    { lang: 'en-US', service: HERE, key: 'tasks.otherAccount' },
    { lang: 'zh-CN', service: null, key: 'tasks.otherAccount' },
  ] as const)('names $key for a job posted at $service ($lang)', async ({ lang, service, key }) => {
    const told = translate(lang, key, { values: { email: EMAIL, service: service ?? '' } });
    const app = renderApp({
      route: '/p/p1/tasks',
      lang,
      answers: {
        project_get: { id: 'p1', title: 'Night Train', style_prompt: '' },
        auth_status: { logged_in: true, email: 'b@velmora.test', nickname: 'b', credits: 0 },
        task_stats: { active: 0, today_succeeded: 0, failed: 1, total: 1 },
        settings_get: { server_base_url: HERE },
        task_count: 1,
        task_list: [makeTask(1, { status: 'failed', job_service: service, ...refused('此任务属于另一个账号') })],
        task_retry: fail('E_OTHER_ACCOUNT', '此任务属于另一个账号'),
      },
    });
    await waitFor(() => expect(rows()[0]).toHaveTextContent(told));
    await app.user.click(within(rows()[0]).getByRole('button', { name: translate(lang, 'tasks.retry') }));
    await waitFor(() => expect(toastTexts()).toContain(told));
    expect(within(rows()[0]).getByRole('button', { name: translate(lang, 'tasks.retry') })).toBeEnabled();
    expect(app.argsOf('task_retry')).toEqual([{ id: 't1' }]);
  });
});

import { beforeEach, describe, expect, it } from 'vitest';
import { QueryClient, type QueryKey } from '@tanstack/react-query';
import { handleTaskUpdated } from '../src/bridge/taskListener';
import type { TaskDTO } from '../src/bridge/types';
import { languageStore } from '../src/i18n/language';
import { toastStore } from '../src/stores/toast';

const cached: QueryKey[] = [
  ['tasks', 0],
  ['tasks', 1],
  ['tasks', 'stats'],
  ['tasks', 'count'],
  ['shots', 'ep1'],
  ['shots', 'ep2'],
  ['takes', 'shot1'],
  ['takes', 'shot2'],
  ['assets', 'p1', 'character'],
  ['compose', 'shot1'],
  ['genLibrary', 'p1'],
  ['authStatus'],
  ['project', 'p1'],
  ['settings'],
];

let client: QueryClient;

beforeEach(() => {
  client = new QueryClient();
  for (const key of cached) client.setQueryData(key, 'cached');
  toastStore.setState({ toasts: [] });
  languageStore.setState({ lang: 'zh-CN' });
});

const stale = () => cached.filter((key) => client.getQueryState(key)?.isInvalidated).map((key) => JSON.stringify(key));

// The counters go stale with the list, so that they never lag the rows.
const common = ['["tasks",0]', '["tasks",1]', '["tasks","stats"]', '["tasks","count"]'];
const shot = ['["shots","ep1"]', '["shots","ep2"]', '["takes","shot1"]'];
// What an ended asset task marks: its asset in every view (the shot lists name it, the prompts quote it) and the image library.
const assetViews = ['["shots","ep1"]', '["shots","ep2"]', '["assets","p1","character"]', '["compose","shot1"]', '["genLibrary","p1"]'];

describe('task_updated', () => {
  it.each<[string, Partial<TaskDTO>, string[], { text: string; type: string }[]]>([
    ['a shot task polling', { status: 'polling', target_type: 'shot', target_id: 'shot1' }, [...common, ...shot], []],
    ['a shot task submitted', { status: 'submitted', target_type: 'shot', target_id: 'shot1' }, [...common, ...shot], []],
    ['an asset task polling', { status: 'polling', target_type: 'asset', target_id: 'a1' }, common, []],
    [
      'an asset task that succeeded',
      { status: 'succeeded', target_type: 'asset', target_id: 'a1' },
      [...common, ...assetViews, '["authStatus"]'],
      [{ text: '生成完成 ✓', type: 'info' }],
    ],
    [
      'an asset task that failed',
      { status: 'failed', target_type: 'asset', target_id: 'a1', error_code: 'E_PROVIDER' },
      [...common, ...assetViews, '["authStatus"]'],
      [{ text: '生成失败：E_PROVIDER', type: 'info' }],
    ],
    [
      'a shot task that failed without a code',
      { status: 'failed', target_type: 'shot', target_id: 'shot1', error_code: null },
      [...common, ...shot, '["authStatus"]'],
      [{ text: '生成失败：E_PROVIDER', type: 'info' }],
    ],
    [
      'a task that failed for lack of credits (the bare code, untranslated)',
      { status: 'failed', target_type: 'shot', target_id: 'shot1', error_code: 'E_INSUFFICIENT_CREDITS' },
      [...common, ...shot, '["authStatus"]'],
      [{ text: '生成失败：E_INSUFFICIENT_CREDITS', type: 'info' }],
    ],
    [
      'a task of another target',
      { status: 'succeeded', target_type: 'episode', target_id: 'e1' },
      [...common, '["authStatus"]'],
      [{ text: '生成完成 ✓', type: 'info' }],
    ],
    [
      'a run ended keeping its job for its own service and account (the address may have moved elsewhere)',
      {
        status: 'failed',
        target_type: 'shot',
        target_id: 'shot1',
        error_code: 'E_OTHER_ACCOUNT',
        job_service: 'http://127.0.0.1:7001/api',
        job_account_email: 'a@velmora.test',
      },
      [...common, ...shot, '["authStatus"]', '["settings"]'],
      [
        {
          text: '生成已停下，已付费的任务保留：它是在服务 http://127.0.0.1:7001/api 上用账号 a@velmora.test 提交的，回到该服务和账号后重试即可取回，不会再次扣费。',
          type: 'info',
        },
      ],
    ],
    [
      'a run ended keeping a job whose service and account are not named',
      {
        status: 'failed',
        target_type: 'asset',
        target_id: 'a1',
        error_code: 'E_OTHER_ACCOUNT',
        job_service: null,
        job_account_email: null,
      },
      [...common, ...assetViews, '["authStatus"]', '["settings"]'],
      [{ text: '生成已停下，已付费的任务保留：回到提交它的服务和账号后重试即可取回，不会再次扣费。', type: 'info' }],
    ],
    [
      "a run ended keeping its job after its polls met only answers not the service's own",
      {
        status: 'failed',
        target_type: 'shot',
        target_id: 'shot1',
        error_code: 'E_NETWORK',
        error_msg: '查询这个生成任务时收到的都不是服务本身的回答（HTTP 404: 404 page not found），已持续 10 分钟，任务已保留。',
      },
      [...common, ...shot, '["authStatus"]'],
      [{ text: '查询这个任务时收到的都不是服务本身的回答，已停止查询，任务保留。重试会再次向服务查询，不会再次扣费。', type: 'info' }],
    ],
    ['an empty payload', {}, common, []],
  ])('%s', (_name, task, expectedStale, toasts) => {
    handleTaskUpdated(client, task);
    expect(stale()).toEqual(expectedStale);
    expect(toastStore.getState().toasts.map(({ text, type }) => ({ text, type }))).toEqual(toasts);
  });

  it('shows one toast per ending event, in the current language', () => {
    languageStore.setState({ lang: 'en-US' });
    const done = { status: 'succeeded' as const, target_type: 'shot', target_id: 'shot1' };
    handleTaskUpdated(client, done);
    handleTaskUpdated(client, done);
    handleTaskUpdated(client, { ...done, status: 'failed' as const, error_code: 'E_CONTENT_BLOCKED' });
    expect(toastStore.getState().toasts.map((toast) => toast.text)).toEqual([
      'Generation done ✓',
      'Generation done ✓',
      'Generation failed: E_CONTENT_BLOCKED',
    ]);
  });
});

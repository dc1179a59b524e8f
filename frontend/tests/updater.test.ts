import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LanguageCode } from '../src/i18n/table';
import { json, startLoopback, text, type Answer } from './loopbackServer';

let server: Awaited<ReturnType<typeof startLoopback>>;
let answers: Record<string, Answer>;

beforeAll(async () => {
  server = await startLoopback((path) => answers[path.replace('/ipc/__shell/', '')] ?? json(null));
});
afterAll(() => server.close());

beforeEach(() => {
  server.received.length = 0;
  answers = { app_version: json('1.0.5') };
});

// The update cache and the busy flag live for the page's life: each case loads the module anew,
// with the language chosen for that page.
async function freshUpdater(lang: LanguageCode = 'zh-CN') {
  vi.resetModules();
  (await import('../src/i18n/language')).languageStore.setState({ lang });
  return import('../src/bridge/updater');
}

const calls = () => server.received.map((r) => [r.path.replace('/ipc/__shell/', ''), r.body]);
const facilities = () => calls().map(([name]) => name);

describe('manual update check', () => {
  const offer = { version: '1.1.0', notes: null, date: '2025-01-01' };
  it.each<[string, Answer, boolean | undefined, unknown[][]]>([
    ['no update says so', json(null), undefined, [['dialog_message', { message: '当前已是最新版本。', title: '星澜影坊', kind: 'info' }]]],
    [
      'an unreachable server',
      text('error sending request for url (https://updates.example/api/update)'),
      undefined,
      [['dialog_message', { message: '暂时无法连接更新服务器，请稍后再试。', title: '星澜影坊', kind: 'info' }]],
    ],
    [
      'a 404 answer',
      text('Could not fetch a valid release JSON from the remote (404)'),
      undefined,
      [['dialog_message', { message: '暂时无法连接更新服务器，请稍后再试。', title: '星澜影坊', kind: 'info' }]],
    ],
    [
      'any other failure',
      text('the release has no entry for linux-x86_64'),
      undefined,
      [['dialog_message', { message: '检查更新失败：the release has no entry for linux-x86_64', title: '星澜影坊', kind: 'info' }]],
    ],
    [
      'an offer the user declines',
      json(offer),
      false,
      [
        [
          'dialog_ask',
          {
            message: '发现新版本 v1.1.0，是否现在下载并更新？',
            title: '星澜影坊 · 有新版本',
            kind: 'info',
            okLabel: '立即更新',
            cancelLabel: '稍后',
          },
        ],
      ],
    ],
    [
      'an offer with notes the user accepts',
      json({ ...offer, notes: 'Faster exports' }),
      true,
      [
        [
          'dialog_ask',
          {
            message: '发现新版本 v1.1.0，是否现在下载并更新？\n\n更新内容：\nFaster exports',
            title: '星澜影坊 · 有新版本',
            kind: 'info',
            okLabel: '立即更新',
            cancelLabel: '稍后',
          },
        ],
        ['update_install', {}],
        ['restart', {}],
      ],
    ],
  ])('%s', async (_name, check, accept, dialogs) => {
    answers.update_check = check;
    if (accept !== undefined) answers.dialog_ask = json(accept);
    const { checkForUpdates } = await freshUpdater();
    await checkForUpdates(false);
    expect(calls().filter(([name]) => name !== 'update_check' && name !== 'app_version')).toEqual(dialogs);
  });

  it('reports a failed download after acceptance as a failed check', async () => {
    answers.update_check = json({ version: '1.1.0', notes: null, date: null });
    answers.dialog_ask = json(true);
    answers.update_install = text('signature verification failed');
    const { checkForUpdates } = await freshUpdater();
    await checkForUpdates(false);
    expect(calls().at(-1)).toEqual([
      'dialog_message',
      { message: '检查更新失败：signature verification failed', title: '星澜影坊', kind: 'info' },
    ]);
    expect(facilities()).not.toContain('restart');
  });

  it('speaks English to a user who chose it', async () => {
    answers.update_check = json({ ...offer, notes: 'Faster exports' });
    answers.dialog_ask = json(false);
    const { checkForUpdates } = await freshUpdater('en-US');
    await checkForUpdates(false);
    expect(calls().at(-1)).toEqual([
      'dialog_ask',
      {
        message: "Version v1.1.0 is available. Download and install it now?\n\nWhat's new:\nFaster exports",
        title: 'Velmora · New version',
        kind: 'info',
        okLabel: 'Update now',
        cancelLabel: 'Later',
      },
    ]);
    server.received.length = 0;
    answers.update_check = text('the release has no entry for linux-x86_64');
    await checkForUpdates(false);
    expect(calls().at(-1)).toEqual([
      'dialog_message',
      { message: 'Could not check for updates: the release has no entry for linux-x86_64', title: 'Velmora', kind: 'info' },
    ]);
  });

  it('runs once when pressed twice, and says nothing when silent', async () => {
    answers.update_check = json(null);
    const { checkForUpdates } = await freshUpdater();
    await Promise.all([checkForUpdates(false), checkForUpdates(false)]);
    expect(facilities().filter((name) => name === 'update_check')).toHaveLength(1);
    server.received.length = 0;
    answers.update_check = text('network down');
    await checkForUpdates(true);
    expect(facilities()).toEqual(['update_check']);
  });
});

describe('getAvailableUpdate', () => {
  it('asks once, answers from the cache, asks again when forced, and counts a failure as none', async () => {
    answers.update_check = json({ version: '1.1.0', notes: 'n', date: null });
    const { getAvailableUpdate } = await freshUpdater();
    expect(await getAvailableUpdate()).toEqual({ version: '1.1.0', currentVersion: '1.0.5', body: 'n', date: undefined });
    expect(await getAvailableUpdate()).toMatchObject({ version: '1.1.0' });
    expect(facilities().filter((name) => name === 'update_check')).toHaveLength(1);
    answers.update_check = text('offline');
    expect(await getAvailableUpdate(true)).toBeNull();
    expect(await getAvailableUpdate()).toBeNull();
    expect(facilities().filter((name) => name === 'update_check')).toHaveLength(2);
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import { errorMessage } from '../src/bridge/errorMessage';
import { CommandRejection } from '../src/bridge/transport';
import { languageStore } from '../src/i18n/language';

afterEach(() => languageStore.setState({ lang: 'zh-CN' }));

describe('translated error message', () => {
  const cases: [string, unknown, string | undefined, string, string][] = [
    // name, rejection, screen fallback, zh-CN, en-US
    [
      'a translated code, whatever its detail',
      new CommandRejection('E_NETWORK', 'connect refused'),
      undefined,
      '网络不可用',
      'Network unavailable',
    ],
    [
      'a code without a translation',
      new CommandRejection('E_NOT_A_CODE', 'task not cancelable'),
      undefined,
      '操作失败，请重试',
      'Operation failed, please retry',
    ],
    [
      'a plain-text dispatch failure',
      'invalid args `email` for command `auth_login`',
      undefined,
      '操作失败，请重试',
      'Operation failed, please retry',
    ],
    [
      'a plain text that looks like a code',
      'E_NETWORK',
      'login.loginFailed',
      '登录失败，请检查邮箱和密码',
      'Login failed — check email and password',
    ],
    [
      'the sign-in fallback for a code without a text',
      new CommandRejection('E_NOT_A_CODE', 'bad password'),
      'login.loginFailed',
      '登录失败，请检查邮箱和密码',
      'Login failed — check email and password',
    ],
    [
      'a translated code beats the fallback',
      new CommandRejection('E_DEVICE_LIMIT', ''),
      'login.loginFailed',
      '设备数已达上限（3 台）',
      'Device limit reached (3)',
    ],
    ['the reset fallback', new CommandRejection('E_SERVER_X', ''), 'login.codeInvalid', '验证码错误或已过期', 'Invalid or expired code'],
    ['a rejection that is not an error at all', null, undefined, '操作失败，请重试', 'Operation failed, please retry'],
    [
      'a text past its limit names the field and the limit',
      new CommandRejection('E_PARAM', 'title is longer than 500 characters'),
      undefined,
      '标题最多 500 个字',
      'Title: at most 500 characters',
    ],
    [
      'a field without a name of its own shows its key',
      new CommandRejection('E_PARAM', 'voice_id is longer than 500 characters'),
      undefined,
      'voice_id最多 500 个字',
      'voice_id: at most 500 characters',
    ],
    [
      'another refused parameter keeps the code text',
      new CommandRejection('E_PARAM', 'missing field `title`'),
      undefined,
      '参数不完整或不合法',
      'Invalid or missing parameters',
    ],
  ];
  it.each(cases)('%s', (_name, rejection, fallback, zh, en) => {
    languageStore.setState({ lang: 'zh-CN' });
    expect(errorMessage(rejection, fallback)).toBe(zh);
    languageStore.setState({ lang: 'en-US' });
    expect(errorMessage(rejection, fallback)).toBe(en);
  });
});

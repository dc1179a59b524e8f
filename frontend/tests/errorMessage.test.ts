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
  ];
  it.each(cases)('%s', (_name, rejection, fallback, zh, en) => {
    languageStore.setState({ lang: 'zh-CN' });
    expect(errorMessage(rejection, fallback)).toBe(zh);
    languageStore.setState({ lang: 'en-US' });
    expect(errorMessage(rejection, fallback)).toBe(en);
  });
});

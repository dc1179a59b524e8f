// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { CommandRejection } from './transport';
import { languageStore } from '../i18n/language';
import type { LanguageCode } from '../i18n/table';
import { errorWithDetail } from './errorMessage';

describe('failure texts', () => {
  beforeEach(() => languageStore.setState({ lang: 'zh-CN' }));

  it.each<[string, LanguageCode, CommandRejection, string]>([
    [
      'a translated code with its detail',
      'zh-CN',
      new CommandRejection('E_PARAM', '时间线没有画面可导出'),
      '参数不完整或不合法: 时间线没有画面可导出',
    ],
    [
      'the code in the chosen language',
      'en-US',
      new CommandRejection('E_PARAM', '时间线没有画面可导出'),
      'Invalid or missing parameters: 时间线没有画面可导出',
    ],
    [
      'a code of its own text',
      'zh-CN',
      new CommandRejection('E_FFMPEG', '导出失败: No such file'),
      'ffmpeg 处理失败: 导出失败: No such file',
    ],
    ['no detail', 'zh-CN', new CommandRejection('E_DB', '  '), '本地数据库错误'],
    ['a dispatch failure', 'zh-CN', new CommandRejection(undefined, 'missing field `height`'), '操作失败，请重试: missing field `height`'],
  ])('the message of a failure: %s', (_, lang, rejection, expected) => {
    languageStore.setState({ lang });
    expect(errorWithDetail(rejection)).toBe(expected);
  });

  it('names a code without a text of its own after the screen’s fallback, beside ffmpeg’s line', () => {
    const rejection = new CommandRejection('E_NOT_YET_KNOWN', '导出失败: a.mp4: No such file');
    expect(errorWithDetail(rejection, 'edit.exportFailed')).toBe('视频导出失败: 导出失败: a.mp4: No such file');
  });
});

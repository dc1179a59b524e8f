// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest';
import { languageStore } from '../../i18n/language';
import { failureDetail, messageWithDetail } from './failureText';

beforeEach(() => languageStore.setState({ lang: 'zh-CN' }));

describe('failure texts', () => {
  it.each([
    ['the detail first', { code: 'E_PARAM', detail: '语音识别未返回字幕(可能无人声)' }, '语音识别未返回字幕(可能无人声)'],
    ['then a message', { message: 'Failed to fetch' }, 'Failed to fetch'],
    ['then the code', { code: 'E_NETWORK', detail: '' }, 'E_NETWORK'],
    ['a plain-text rejection is its own text', 'invalid args `projectId`', 'invalid args `projectId`'],
  ])('the detail of a failure: %s', (_, rejection, expected) => {
    expect(failureDetail(rejection)).toBe(expected);
  });

  it.each([
    ['a translated code with its detail', { code: 'E_PARAM', detail: '时间线没有画面可导出' }, '参数不完整或不合法: 时间线没有画面可导出'],
    ['a code without a translation', { code: 'E_FFMPEG', detail: '导出失败: No such file' }, '操作失败，请重试: 导出失败: No such file'],
    ['no detail', { code: 'E_DB', detail: '' }, '本地数据库错误'],
    ['a plain-text rejection', 'missing field `height`', '操作失败，请重试: missing field `height`'],
  ])('the message of a failure: %s', (_, rejection, expected) => {
    expect(messageWithDetail(rejection)).toBe(expected);
  });

  it('names a code without a text of its own after the screen’s fallback, beside ffmpeg’s line', () => {
    const rejection = { code: 'E_FFMPEG', detail: '导出失败: a.mp4: No such file' };
    expect(messageWithDetail(rejection, 'edit.exportFailed')).toBe('视频导出失败: 导出失败: a.mp4: No such file');
  });
});

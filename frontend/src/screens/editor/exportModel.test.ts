// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { exportDestPath, exportFileName, exportStamp, renderStatusFrom, shownPercent, renderEstimateMb } from './exportModel';

const AT = new Date(2025, 2, 4, 5, 6, 7); // 4 March 2025, 05:06:07 local time
const STAMP = '20250304_050607';

describe('exportFileName', () => {
  it.each([
    ['reserved characters become "_", the trailing one kept', 'Ep 1: the end?', `Ep 1_ the end__${STAMP}.mp4`],
    ['every reserved character', 'a/b\\c:d*e?f"g<h>i|j', `a_b_c_d_e_f_g_h_i_j_${STAMP}.mp4`],
    ['blanks trimmed', '  星澜 第一集  ', `星澜 第一集_${STAMP}.mp4`],
    ['control characters dropped', 'Line\none\ttab\u0000\u007f\u0085', `Lineonetab_${STAMP}.mp4`],
    ['no title', '', `export_${STAMP}.mp4`],
    ['a title of nothing usable', ' \u0007 ', `export_${STAMP}.mp4`],
    ['at most 80 characters of the title', 'x'.repeat(100), `${'x'.repeat(80)}_${STAMP}.mp4`],
    ['characters, not UTF-16 units', '🎬'.repeat(90), `${'🎬'.repeat(80)}_${STAMP}.mp4`],
    ['no blank left at the cut', `${'y'.repeat(79)} z`, `${'y'.repeat(79)}_${STAMP}.mp4`],
  ])('%s', (_, title, expected) => {
    expect(exportFileName(title, AT)).toBe(expected);
  });

  it('takes "export" while the project is not loaded', () => {
    expect(exportFileName(undefined, AT)).toBe(`export_${STAMP}.mp4`);
  });

  it('stamps local time with two-digit fields', () => {
    expect(exportStamp(new Date(2024, 11, 31, 23, 59, 0))).toBe('20241231_235900');
  });
});

describe('exportDestPath', () => {
  it.each([
    ['/Users/me/Downloads', '/Users/me/Downloads/a.mp4'],
    ['/Users/me/Downloads///', '/Users/me/Downloads/a.mp4'],
    ['/', '/a.mp4'],
  ])('%s', (folder, expected) => {
    expect(exportDestPath(folder, 'a.mp4')).toBe(expected);
  });
});

describe('renderEstimateMb', () => {
  it.each([
    [10, 720, 3],
    [10, 1080, 6],
    [1, 720, 1],
    [1, 1080, 1],
    [120, 1080, 67],
  ] as const)('%s s at %sp: %s MB', (length, height, mb) => {
    expect(renderEstimateMb(length, height)).toBe(mb);
  });
});

describe('renderStatusFrom', () => {
  const running = { project_id: 'p1', run_id: 'r1', dest_path: '/out/a.mp4', percent: 41.6, state: 'running', error: null };
  it.each([
    ['a running render', running, true],
    ['a failed one with its error', { ...running, state: 'failed', error: { code: 'E_FFMPEG', detail: '导出失败: x' } }, true],
    ['a bare percentage, as before renders were told apart', 41.6, false],
    ['an unknown state', { ...running, state: 'paused' }, false],
    ['a percent that is no number', { ...running, percent: '50' }, false],
    ['a percent that is not finite', { ...running, percent: Number.NaN }, false],
    ['no run id', { ...running, run_id: undefined }, false],
    ['an error without its detail', { ...running, state: 'failed', error: { code: 'E_FFMPEG' } }, false],
    ['nothing', null, false],
  ])('%s', (_, payload, accepted) => {
    expect(renderStatusFrom(payload)).toEqual(accepted ? payload : null);
  });
});

describe('shownPercent', () => {
  it.each([
    [0, 0],
    [41.6, 42],
    [99, 99],
    [100, 100],
    [140, 100],
    [-3, 0],
  ])('%s → %s', (percent, expected) => {
    expect(shownPercent(percent)).toBe(expected);
  });
});

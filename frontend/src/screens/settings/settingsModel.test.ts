import { describe, expect, it } from 'vitest';
import type { VideoModel } from '../../bridge/api/settings';
import { currentVideoModel, isChosenModel, rateLatency, refLimitOf, resolutionChoices, resolutionLabel } from './settingsModel';

const video = (id: string, more: Partial<VideoModel> = {}): VideoModel => ({ id, name: id.toUpperCase(), is_default: false, ...more });
const list = [video('v1', { resolutions: ['540p', '4k'] }), video('v2', { is_default: true, resolutions: [], max_ref_images: 4 })];

describe('model choice', () => {
  it.each([
    ['the stored id', list[0], 'v1', true],
    ['another stored id', list[1], 'v1', false],
    ['the default with no setting', list[1], undefined, true],
    ['the default with an empty setting', list[1], '', true],
    ['a non-default with no setting', list[0], undefined, false],
  ])('%s', (_, model, setting, chosen) => {
    expect(isChosenModel(model, setting)).toBe(chosen);
  });

  it.each([
    ['the stored model', list, 'v1', 'v1'],
    ['the default when nothing is stored', list, undefined, 'v2'],
    ['the default when the list dropped the stored one', list, 'gone', 'v2'],
    ['none without a list', undefined, 'v1', undefined],
  ])('current video model: %s', (_, models, setting, id) => {
    expect(currentVideoModel(models, setting)?.id).toBe(id);
  });
});

describe('resolutions', () => {
  it.each([
    ['the model’s own list', list[0], ['540p', '4k']],
    ['the fallback for an empty list', list[1], ['480p', '720p', '1080p']],
    ['the fallback without a model', undefined, ['480p', '720p', '1080p']],
  ])('%s', (_, model, choices) => {
    expect(resolutionChoices(model)).toEqual(choices);
  });

  it.each([
    ['4k', '4K'],
    ['720p', '720p'],
    ['2k-kk', '2K-kk'],
  ])('%s reads %s', (choice, label) => {
    expect(resolutionLabel(choice)).toBe(label);
  });
});

describe('reference limit and latency rating', () => {
  it.each([
    [video('a', { max_ref_images: 4 }), '4'],
    [video('b'), '9'],
  ])('model %# stores %s', (model, limit) => {
    expect(refLimitOf(model)).toBe(limit);
  });

  it.each([
    [0, 'settings.connSmooth', 'ok'],
    [499, 'settings.connSmooth', 'ok'],
    [500, 'settings.connGood', 'warn'],
    [1499.9, 'settings.connGood', 'warn'],
    [1500, 'settings.connBusy', 'err'],
  ])('%s ms rates %s', (ms, key, color) => {
    expect(rateLatency(ms)).toEqual({ key, color });
  });
});

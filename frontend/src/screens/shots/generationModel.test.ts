import { describe, expect, it } from 'vitest';
import { continuationTake, creditEstimate, durationLimit, estimateShotDuration, takeFileName, takeNumber } from './generationModel';

const chars = (n: number) => '字'.repeat(n);

describe('shot generation', () => {
  it.each<[string, string, string, number | undefined, number]>([
    ['nothing at all', '', '', undefined, 5],
    ['only white space', ' \n\u3000\t', '  \u3000', undefined, 5],
    ['80 action characters, no dialogue', '', chars(80), undefined, 6],
    ['a long action is capped at six seconds', '', chars(400), undefined, 6],
    ['14 dialogue characters', chars(14), chars(80), undefined, 6],
    ['40 dialogue characters', chars(40), '', undefined, 13],
    ['white space in dialogue does not count', chars(20) + ' \n '.repeat(10) + chars(20), '', undefined, 13],
    ['70 dialogue characters, cut to the limit', chars(70), '', undefined, 15],
    ['70 dialogue characters with limit 10', chars(70), '', 10, 10],
  ])('%s', (_name, dialogue, action, limit, seconds) => {
    expect(estimateShotDuration(dialogue, action, limit)).toBe(seconds);
  });

  const models = {
    video: [{ id: 'fast', is_default: true, max_duration_s: 10 }, { id: 'long', max_duration_s: 20 }, { id: 'bare' }],
  };
  it.each<[string, { model_video?: string } | undefined, { video?: typeof models.video } | undefined, number]>([
    ['the chosen model', { model_video: 'long' }, models, 20],
    ['the default model when none is chosen', {}, models, 10],
    ['the default model when the chosen one is gone', { model_video: 'old' }, models, 10],
    ['15 for a model without a limit', { model_video: 'bare' }, models, 15],
    ['15 before the settings arrive', undefined, models, 15],
    ['15 before the models arrive', {}, undefined, 15],
    ['15 without a video list', {}, {}, 15],
    ['15 without a default model', { model_video: 'old' }, { video: [{ id: 'long', max_duration_s: 20 }] }, 15],
  ])('the duration limit is that of %s', (_name, settings, answer, limit) => {
    expect(durationLimit(settings, answer)).toBe(limit);
  });

  it.each([
    ['no answer yet', undefined, { credits: null, insufficient: false, balance: null }],
    ['enough credits', { credits: 30, sufficient: true, balance: 100 }, { credits: 30, insufficient: false, balance: 100 }],
    ['too few credits', { credits: 30, sufficient: false, balance: 20 }, { credits: 30, insufficient: true, balance: 20 }],
    ['an answer without "sufficient"', { credits: 30, balance: 20 }, { credits: 30, insufficient: false, balance: 20 }],
  ])('the estimate with %s', (_name, reply, figure) => {
    expect(creditEstimate(reply)).toEqual(figure);
  });

  it('numbers takes from the oldest and names their files by shot', () => {
    expect([0, 1, 2].map((i) => takeNumber(3, i))).toEqual([3, 2, 1]);
    expect(takeFileName(7, takeNumber(3, 0))).toBe('C07_take3.mp4');
    expect(takeFileName(123, 1)).toBe('C123_take1.mp4');
  });

  it.each([
    ['the newest take', ['a.mp4', 'b.mp4'], 'a.mp4'],
    ['an older .mp4 take over a newer other one', ['a.webm', 'b.mp4'], 'b.mp4'],
    ['the newest take when none is .mp4', ['a.webm', 'b.mov'], 'a.webm'],
    ['nothing without takes', [], null],
  ])('continues from %s', (_name, paths, chosen) => {
    expect(continuationTake(paths.map((file_path) => ({ file_path })))?.file_path ?? null).toBe(chosen);
  });
});

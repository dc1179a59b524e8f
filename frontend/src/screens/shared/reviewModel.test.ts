import { describe, expect, it } from 'vitest';
import type { ReviewResult } from '../../bridge/api/ai';
import { canApplyRevision, severityColour } from './reviewModel';

const issue = { category: '剧情', severity: 'high', title: '动机不足', detail: '', suggestion: '' };
const result = (over: Partial<ReviewResult>): ReviewResult => ({ summary: '', issues: [issue], revised: '改后的剧本', ...over });

describe('review dialog rules', () => {
  it.each([
    ['high', '#f0616d'],
    ['medium', '#e8a33d'],
    ['low', '#4d9bf5'],
    ['critical', '#4d9bf5'],
    ['', '#4d9bf5'],
  ])('colours severity %j as %s', (severity, colour) => {
    expect(severityColour(severity)).toBe(colour);
  });

  it.each([
    ['issues and a revision', result({}), true, true],
    ['no apply action', result({}), false, false],
    ['still running or failed', undefined, true, false],
    ['a revision of white space only', result({ revised: ' \n\t' }), true, false],
    ['a revision without issues', result({ issues: [] }), true, false],
    ['an empty review', result({ issues: [], revised: '' }), true, false],
  ])('offers the revision with %s: %j', (_, review, hasApply, offered) => {
    expect(canApplyRevision(review, hasApply)).toBe(offered);
  });
});

import { describe, expect, it } from 'vitest';
import { batchCandidates, nothingToQueue, planBatch, type EstimateReply } from './batchModel';

describe('whole-episode generation', () => {
  it('takes the shots without takes and without a task that may still deliver', () => {
    const shots = [
      { id: 'new', take_count: 0, last_task_status: null },
      { id: 'taken', take_count: 1, last_task_status: 'succeeded' },
      { id: 'queued', take_count: 0, last_task_status: 'queued' },
      { id: 'submitted', take_count: 0, last_task_status: 'submitted' },
      { id: 'polling', take_count: 0, last_task_status: 'polling' },
      { id: 'failed', take_count: 0, last_task_status: 'failed' },
      { id: 'canceled', take_count: 0, last_task_status: 'canceled' },
    ];
    expect(batchCandidates(shots).map((shot) => shot.id)).toEqual(['new', 'failed', 'canceled']);
  });

  it.each([
    ['every shot has a take', [{ take_count: 1, last_task_status: 'succeeded' }], 'allGenerated'],
    ['a shot with a take is generating again', [{ take_count: 2, last_task_status: 'polling' }], 'allGenerated'],
    [
      'the shots without a take are still generating',
      [
        { take_count: 1, last_task_status: 'succeeded' },
        { take_count: 0, last_task_status: 'queued' },
      ],
      'stillGenerating',
    ],
    ['no shots at all', [], 'allGenerated'],
  ] as const)('with nothing to queue, says why: %s', (_case, shots, why) => {
    expect(nothingToQueue(shots)).toBe(why);
  });

  const est = (credits: number, balance: number) => ({ credits, balance, sufficient: balance >= credits });
  it.each<[string, EstimateReply[], ReturnType<typeof planBatch>]>([
    ['three shots at 30 with 50 left stop', [est(30, 50), est(30, 50), est(30, 50)], { kind: 'insufficient', balance: 50 }],
    [
      'three shots at 30 with 100 left ask, 5 minutes',
      [est(30, 100), est(30, 100), est(30, 100)],
      { kind: 'confirm', count: 3, credits: 90, minutes: 5 },
    ],
    ['one shot rounds up to two minutes', [est(10, 100)], { kind: 'confirm', count: 1, credits: 10, minutes: 2 }],
    ['every estimate failing asks with an unknown cost', [null, null], { kind: 'confirm', count: 2, credits: null, minutes: 3 }],
    ['one estimate failing makes the cost unknown', [est(30, 100), null], { kind: 'confirm', count: 2, credits: null, minutes: 3 }],
    [
      'a reply without credits makes the cost unknown',
      [{ balance: 100 }, est(30, 100)],
      { kind: 'confirm', count: 2, credits: null, minutes: 3 },
    ],
    ['what is known already exceeds the balance', [null, est(80, 50)], { kind: 'insufficient', balance: 50 }],
    ['the balance is the first one answered', [null, est(20, 30), est(20, 10)], { kind: 'insufficient', balance: 30 }],
    ['free generations need no balance', [est(0, 0)], { kind: 'confirm', count: 1, credits: 0, minutes: 2 }],
  ])('%s', (_name, estimates, plan) => {
    expect(planBatch(estimates)).toEqual(plan);
  });
});

import type { TaskDTO } from '../../src/bridge/api/task';

/** Task `n` as the native side lists it: a finished shot video unless told otherwise. */
export const makeTask = (n: number, more: Partial<TaskDTO> = {}): TaskDTO => ({
  id: `t${n}`,
  kind: 'video',
  target_type: 'shot',
  target_id: `0190a7c2-5b1e-7f00-9d3c-00000000000${n}`.slice(-36),
  provider: 'cloud',
  provider_task_id: null,
  status: 'succeeded',
  error_code: null,
  error_msg: null,
  cost_credits: 50,
  billing_mode: null,
  created_at: new Date(2026, 0, 2, 13, 4, 5).getTime(),
  updated_at: 0,
  job_account_email: null,
  job_service: null,
  passing_answer: null,
  passing_since: null,
  ...more,
});

import type { ShotDTO } from '../../src/bridge/api/shot';

/** A stored shot as `shot_list` answers it: the first shot of episode e1, nothing generated yet. */
export const makeShot = (over: Partial<ShotDTO> = {}): ShotDTO => ({
  id: 's1',
  episode_id: 'e1',
  scene_no: 1,
  shot_no: 1,
  order_key: '1',
  duration_s: 6,
  action_prompt: '林夏跑向站台',
  dialogue: null,
  gen_mode: 't2v',
  selected_take_id: null,
  assets: [],
  take_count: 0,
  last_task_status: null,
  ...over,
});

/** A stored episode as `episode_get` and `episode_list` answer it: one scene of script, no logline. */
export const EPISODE = {
  id: 'e1',
  project_id: 'p1',
  no: 1,
  title: '序章',
  logline: null,
  script: '场1 内景·车厢',
  recap: null,
  status: 'planning',
  shot_count: 0,
};

import { beforeEach } from 'vitest';
import type { Asset } from '../../src/bridge/api/asset';
import { toastStore } from '../../src/stores/toast';

/** An asset record as the native side returns it. */
export const makeAsset = (over: Partial<Asset> = {}): Asset => ({
  id: 'a1',
  project_id: 'p1',
  kind: 'character',
  name: '林夏',
  name_en: null,
  head_version: 1,
  extra: null,
  created_at: 1,
  updated_at: 1,
  desc_prompt: '短发，黑色风衣',
  persona_prompt: null,
  ref_images: '[]',
  variant: null,
  ref_count: 0,
  ...over,
});

export const refList = (...paths: string[]) => JSON.stringify(paths.map((path, i) => ({ path, sha256: '', view: null, primary: i === 0 })));

/** What every project route asks for besides its own data. */
export const projectAnswers = {
  project_get: { id: 'p1', title: '夜行列车', genre: '悬疑', logline: '一列不停站的夜车' },
  storage_root: '/media',
  task_stats: { active: 0, today_succeeded: 0, failed: 0, total: 0 },
};

// Every toast shown during the test, also one that expired before a busy machine got to look.
let shown: string[] = [];
toastStore.subscribe((state, previous) => {
  for (const toast of state.toasts) if (!previous.toasts.includes(toast)) shown.push(toast.text);
});
beforeEach(() => {
  shown = [];
});

/** The texts of the toasts shown since the test began, in order. */
export const toastTexts = () => [...shown];

import { settingsApi } from '../../bridge/api/settings';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';

/**
 * Saves one setting: "已保存" and a fresh read on success. A refused write is reported by the error
 * rule while the cache keeps the stored values. Saves are not queued: two at once both run.
 */
export function useSaveSetting() {
  return useCommand(settingsApi.settingsSet, { successKey: 'settings.saved', invalidate: [queryKeys.settings()] });
}

import type { RefObject } from 'react';
import type { Asset } from '../../../bridge/api/asset';
import type { ShotDTO } from '../../../bridge/api/shot';
import { insertMention, removeMentions, togglePick } from '../mentionModel';
import type { useShotWrites } from './useShotWrites';

interface Taps {
  shot: ShotDTO;
  action: string;
  /** Sets the action text and stores it. */
  setAction: (text: string) => void;
  actionField: RefObject<HTMLTextAreaElement | null>;
  mentionMode: boolean;
  writes: ReturnType<typeof useShotWrites>;
}

/**
 * What a tap on an asset tile does. Outside mention mode it only puts the asset in or out of the
 * shot; in mention mode it also writes its @mention into the action text, or removes it.
 */
export function useAssetTaps({ shot, action, setAction, actionField, mentionMode, writes }: Taps) {
  return (asset: Asset, single: boolean) => {
    const picked = shot.assets.some((entry) => entry.asset_id === asset.id);
    if (!mentionMode) {
      void writes.setAssets(togglePick(shot.assets, asset, single));
      return;
    }
    if (picked) {
      const text = removeMentions(action, asset);
      if (text !== action) setAction(text);
      void writes.setAssets(togglePick(shot.assets, asset, single));
      return;
    }
    const field = actionField.current;
    const start = field?.selectionStart ?? action.length;
    const end = field?.selectionEnd ?? action.length;
    const next = insertMention(action, start, end, asset);
    setAction(next.text);
    void writes.setAssets(togglePick(shot.assets, asset, false));
    requestAnimationFrame(() => field?.setSelectionRange(next.caret, next.caret));
  };
}

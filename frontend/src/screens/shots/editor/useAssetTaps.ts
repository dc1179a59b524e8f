import type { RefObject } from 'react';
import type { Asset } from '../../../bridge/api/asset';
import type { ShotDTO } from '../../../bridge/api/shot';
import { insertMention, removeMentions, togglePick } from '../mentionModel';
import type { useShotWrites } from './useShotWrites';

interface Taps {
  shot: ShotDTO;
  action: string;
  /** Sets the action text and stores it; resolves once the store has answered, whatever its outcome. */
  setAction: (text: string) => Promise<void>;
  actionField: RefObject<HTMLTextAreaElement | null>;
  mentionMode: boolean;
  writes: ReturnType<typeof useShotWrites>;
}

/**
 * What a tap on an asset tile does. Outside mention mode it only puts the asset in or out of the
 * shot; in mention mode it also writes its @mention into the action text, or removes it. The
 * text is stored before the pick, so the two land as one change: the text's store first reads
 * the shot to see whether another writer changed it, and a pick sent alongside would land
 * alone in between.
 */
export function useAssetTaps({ shot, action, setAction, actionField, mentionMode, writes }: Taps) {
  return (asset: Asset, single: boolean) => {
    const picked = shot.assets.some((entry) => entry.asset_id === asset.id);
    // From the picks stored when it is sent, which a tap just before may have changed meanwhile.
    const pick = (asOne: boolean) => void writes.setAssets(togglePick(writes.storedPicks(), asset, asOne));
    if (!mentionMode) {
      pick(single);
      return;
    }
    if (picked) {
      const text = removeMentions(action, asset);
      if (text === action) pick(single);
      else void setAction(text).then(() => pick(single));
      return;
    }
    const field = actionField.current;
    const start = field?.selectionStart ?? action.length;
    const end = field?.selectionEnd ?? action.length;
    const next = insertMention(action, start, end, asset);
    void setAction(next.text).then(() => pick(false));
    requestAnimationFrame(() => field?.setSelectionRange(next.caret, next.caret));
  };
}

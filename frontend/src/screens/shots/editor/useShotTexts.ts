import { useCallback, useEffect, useRef, useState } from 'react';
import type { ShotDTO } from '../../../bridge/api/shot';
import { storeOnLeaving } from '../../shared/leaving';
import { useFieldDrafts } from '../../shared/useFieldDrafts';
import { forgetUnstored, keepUnstored, unstoredText } from './unstoredTexts';
import type { useShotWrites } from './useShotWrites';

export interface ShotTexts {
  action_prompt: string;
  dialogue: string;
}

const shotTexts = (shot: ShotDTO): ShotTexts => ({ action_prompt: shot.action_prompt, dialogue: shot.dialogue ?? '' });

/**
 * The shot's action and dialogue as its editor holds them. A field is stored when it is left,
 * and whatever is still unstored when the editor goes (another shot, another route, the page or
 * the window closing) is stored then. Only what the director changed is sent, so a field passed
 * through never writes back a text another window or an agent has replaced meanwhile; a refused
 * text stays in its field.
 */
export function useShotTexts(shot: ShotDTO, writes: ReturnType<typeof useShotWrites>) {
  const { draft, edit, changes, saved } = useFieldDrafts(shotTexts(shot));
  const store = useCallback(
    async (only?: keyof ShotTexts) => {
      const changed = changes();
      const sent: Partial<ShotTexts> = only ? (only in changed ? { [only]: changed[only] } : {}) : changed;
      const fields = Object.keys(sent) as (keyof ShotTexts)[];
      if (fields.length === 0) return;
      for (const field of fields) keepUnstored(shot.id, field, sent[field]!);
      const stored = await writes.update(sent);
      if (!stored) return;
      for (const field of fields) forgetUnstored(shot.id, field);
      saved(sent, shotTexts(stored));
    },
    [changes, saved, writes, shot.id],
  );
  // A text this tab could not store yet comes back into its field, unsaved, until it is stored.
  const [restored] = useState(() => {
    const stored = shotTexts(shot);
    const kept: Partial<ShotTexts> = {};
    for (const field of Object.keys(stored) as (keyof ShotTexts)[]) {
      const text = unstoredText(shot.id, field);
      if (text !== null && text !== stored[field]) kept[field] = text;
      else forgetUnstored(shot.id, field);
    }
    return kept;
  });
  useEffect(() => {
    if (Object.keys(restored).length > 0) edit(restored);
  }, [restored, edit]);
  const latestStore = useRef(store);
  useEffect(() => {
    latestStore.current = store;
  }, [store]);
  useEffect(() => {
    const removeFromLeaving = storeOnLeaving(() => latestStore.current());
    return () => {
      removeFromLeaving();
      void latestStore.current();
    };
  }, []);
  /** Sets a text and stores it at once (a mention, an applied review). */
  const replace = useCallback(
    (key: keyof ShotTexts, text: string) => {
      edit({ [key]: text });
      void store(key);
    },
    [edit, store],
  );
  return { texts: draft, edit, store, replace };
}

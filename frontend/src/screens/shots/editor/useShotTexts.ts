import { useCallback, useEffect, useRef } from 'react';
import type { ShotDTO } from '../../../bridge/api/shot';
import { storeOnLeaving } from '../../shared/leaving';
import { useFieldDrafts } from '../../shared/useFieldDrafts';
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
      if (Object.keys(sent).length === 0) return;
      const stored = await writes.update(sent);
      if (stored) saved(sent, shotTexts(stored));
    },
    [changes, saved, writes],
  );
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

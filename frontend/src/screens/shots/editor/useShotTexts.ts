import { useCallback, useEffect, useRef } from 'react';
import { isDamaged } from '../../../bridge/api/listRow';
import { shotApi, type ShotDTO } from '../../../bridge/api/shot';
import { t } from '../../../i18n/useT';
import { storeOnLeaving } from '../../shared/leaving';
import { shotRecord } from '../../shared/recordNames';
import { useFieldDrafts } from '../../shared/useFieldDrafts';
import type { useShotWrites } from './useShotWrites';

export interface ShotTexts {
  action_prompt: string;
  dialogue: string;
}

const shotTexts = (shot: ShotDTO): ShotTexts => ({ action_prompt: shot.action_prompt, dialogue: shot.dialogue ?? '' });

const only = (changes: Partial<ShotTexts>, field?: keyof ShotTexts): Partial<ShotTexts> =>
  field === undefined ? changes : field in changes ? { [field]: changes[field] } : {};

/**
 * The shot's action and dialogue as its editor holds them. A field is stored when it is left,
 * and whatever is still unstored when the editor goes (another shot, another route, the page or
 * the window closing) or a command reads the shot is stored then. Only what the director changed
 * is sent, and a text stored elsewhere since the typing began is never replaced unasked; a
 * refused text stays in its field, and an unstored one comes back when the shot is next opened.
 */
export function useShotTexts(shot: ShotDTO, writes: ReturnType<typeof useShotWrites>) {
  // The latest store, for what runs outside the render: a kept text chosen, the editor going.
  const latestStore = useRef<(field?: keyof ShotTexts, pageGoing?: boolean) => Promise<void>>(() => Promise.resolve());
  const {
    draft,
    edit,
    store: storeDrafts,
    unaskedChanges,
    basesOf,
  } = useFieldDrafts(shotTexts(shot), {
    kind: 'shot',
    id: shot.id,
    record: shotRecord(shot),
    name: (key) => t(`limits.fields.${key}`),
    keepWhenGone: true,
    storeChosen: (key) => void latestStore.current(key).catch(() => undefined),
  });
  const store = useCallback(
    (field?: keyof ShotTexts, pageGoing = false): Promise<void> => {
      // A page that goes can neither wait, read nor ask: what needs no question as far as it knows
      // goes at once, written only over the texts its typing began from. A text stored elsewhere
      // meanwhile stays, and the typing, kept for the tab, is offered beside it at the next open.
      if (pageGoing) {
        const sent = only(unaskedChanges(), field);
        if (Object.keys(sent).length === 0) return Promise.resolve();
        return writes.update(sent, basesOf(sent)).then(() => undefined);
      }
      const settled = storeDrafts({
        write: (sent, basedOn) => shotApi.shotUpdate(shot.id, sent, basedOn),
        // A row that can no longer be read gives no stored text to write over.
        read: async () => {
          const fresh = (await shotApi.shotList(shot.episode_id)).find((entry) => entry.id === shot.id);
          return fresh && !isDamaged(fresh) ? shotTexts(fresh) : undefined;
        },
        fieldsOf: shotTexts,
        pick: (changes) => only(changes, field),
      });
      // Told once, by the store's own feedback; a reading command waiting on it is not run.
      void writes.storeTexts(() => settled);
      return settled.then(() => undefined);
    },
    [storeDrafts, unaskedChanges, basesOf, writes, shot.id, shot.episode_id],
  );
  useEffect(() => {
    latestStore.current = store;
  }, [store]);
  useEffect(() => {
    const removeFromLeaving = storeOnLeaving((pageGoing) => latestStore.current(undefined, pageGoing));
    return () => {
      removeFromLeaving();
      void latestStore.current().catch(() => undefined);
    };
  }, []);
  /** Stores a field; resolves once the store has answered, whatever it said (it told it). */
  const storeField = useCallback((field: keyof ShotTexts) => store(field).catch(() => undefined), [store]);
  /** Sets a text and stores it at once (a mention, an applied review); resolves once the store has answered. */
  const replace = useCallback(
    (key: keyof ShotTexts, text: string) => {
      edit({ [key]: text });
      return storeField(key);
    },
    [edit, storeField],
  );
  return { texts: draft, edit, store: storeField, replace };
}

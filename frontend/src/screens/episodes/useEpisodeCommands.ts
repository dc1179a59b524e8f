import { useQueryClient } from '@tanstack/react-query';
import { aiApi } from '../../bridge/api/ai';
import { episodeApi, type Episode } from '../../bridge/api/episode';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';
import { t } from '../../i18n/useT';
import { showToast } from '../../stores/toast';
import type { FieldDraftsHandle } from '../shared/useFieldDrafts';
import { draftedTexts, draftInstruction, episodeSavePatch, episodeTexts, type EpisodeTexts } from './episodeModel';

// Every language-model call of the editor fails with the same words.
const AI_FAILURE = { codeKeys: { E_QUOTA: 'ai.llmLimit' }, errorKey: 'ai.suggestFailed' } as const;

export interface EpisodeStore {
  episode: Episode;
  /** The editor's texts against the store. */
  drafts: FieldDraftsHandle<EpisodeTexts>;
}

/**
 * The editor's writes and language-model calls. Each takes the texts it works on as arguments;
 * a failure refreshes the episode list, since a flow may have stored part of its work.
 */
export function useEpisodeCommands(projectId: string, { episode, drafts }: EpisodeStore) {
  const client = useQueryClient();
  const episodesKey = queryKeys.episodes(projectId);
  const refreshOnFailure = <R>(result: R | undefined) => {
    if (result === undefined) void client.invalidateQueries({ queryKey: episodesKey });
    return result;
  };
  // Only texts the director changed (or a flow wrote) are sent, each over the stored text its
  // typing began from: a save never puts back unseen a text another window stored meanwhile,
  // and a closed question stores nothing.
  const read = async () => episodeTexts(await episodeApi.episodeGet(episode.id));
  const store = () =>
    drafts.store({
      write: (sent, basedOn) =>
        episodeApi.episodeUpdate(episode.id, episodeSavePatch(sent, sent.script ?? episode.script ?? '', episode.status), basedOn),
      read,
      fieldsOf: episodeTexts,
    });

  // Resolves with what was written (nothing when nothing had changed). "Saved" is told only for a
  // write that leaves the fields as stored: typing made during it waits for the next save to tell.
  const save = useCommand(async () => ({ written: await store() }), {
    invalidate: [episodesKey],
    onSuccess: ({ written }) => {
      if (written && Object.keys(drafts.changes()).length === 0) showToast(t('episodes.saved'), 'success');
    },
  });

  const prevRecap = useCommand(() => aiApi.episodeAiPrevRecap(episode.id), AI_FAILURE);

  // The model writes from the stored episode, so the editor's texts are stored first: what the
  // user typed is what the draft builds on, and nothing runs on a text the director has not chosen.
  // The paid answer goes into the fields before anything else can fail, typed over the texts the
  // call was made from: it is then stored, or asked about where a text was stored elsewhere during
  // the call, like any typing, and only the texts the model wrote are sent. The episode is read
  // again first so that texts stored meanwhile are shown; a read cut off leaves that to the store.
  const draft = useCommand(
    async (logline: string, storySoFar: string) => {
      drafts.edit({ logline });
      await store();
      const from = drafts.loaded();
      const written = draftedTexts(await aiApi.episodeAiWriteFull(episode.id, draftInstruction(storySoFar)));
      drafts.editOver(written, from);
      const fresh = await read().catch(() => undefined);
      if (fresh) drafts.follow(fresh);
      await store();
      return written;
    },
    { ...AI_FAILURE, successKey: 'ai.writeFullDone', invalidate: [episodesKey] },
  );

  const split = useCommand(
    async () => {
      await store();
      return aiApi.episodeSplitShots(episode.id);
    },
    {
      ...AI_FAILURE,
      successKey: 'ai.splitDone',
      successValues: (shots) => ({ count: shots.length }),
      invalidate: [queryKeys.shots(), episodesKey],
      singleFlight: true,
    },
  );

  return {
    save: { pending: save.pending, run: () => save.run().then(refreshOnFailure) },
    prevRecap: {
      pending: prevRecap.pending,
      /** The story so far, trimmed; undefined when the call failed. */
      run: async () => {
        const recap = (await prevRecap.run())?.trim();
        if (recap === '') showToast(t('ai.noPrevRecap'), 'info');
        return recap;
      },
    },
    draft: {
      pending: draft.pending,
      run: (logline: string, storySoFar: string) => draft.run(logline, storySoFar).then(refreshOnFailure),
    },
    split: { pending: split.pending, run: () => split.run().then(refreshOnFailure) },
  };
}

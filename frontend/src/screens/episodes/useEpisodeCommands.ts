import { useQueryClient } from '@tanstack/react-query';
import { aiApi } from '../../bridge/api/ai';
import { episodeApi, type Episode } from '../../bridge/api/episode';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';
import { t } from '../../i18n/useT';
import { showToast } from '../../stores/toast';
import type { FieldDraftsHandle } from '../shared/useFieldDrafts';
import { applyDraft, draftInstruction, episodeSavePatch, episodeTexts, savedStatus, type EpisodeTexts } from './episodeModel';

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
  // Only texts the director changed (or a flow wrote) are sent: a save never puts back a text
  // that another window stored meanwhile.
  const store = async (patch: Partial<EpisodeTexts> & { status?: string }) => {
    const stored = await episodeApi.episodeUpdate(episode.id, patch);
    const { status: _status, ...sent } = patch;
    drafts.saved(sent, episodeTexts(stored));
    return stored;
  };

  // The episode as stored right now: a text stored elsewhere since the typing began is put to the
  // director before a save replaces it.
  const checkedChanges = async () => {
    const fresh = await episodeApi.episodeGet(episode.id);
    return { fresh, changed: await drafts.changesOver(episodeTexts(fresh)) };
  };

  const save = useCommand(
    async () => {
      const { fresh, changed } = await checkedChanges();
      return store(episodeSavePatch(changed, changed.script ?? fresh.script ?? '', fresh.status));
    },
    {
      successKey: 'episodes.saved',
      invalidate: [episodesKey],
    },
  );

  const prevRecap = useCommand(() => aiApi.episodeAiPrevRecap(episode.id), AI_FAILURE);

  // The model writes from the stored episode, so the editor's texts are stored first: what the
  // user typed is what the draft builds on, and nothing unsaved is dropped without a trace.
  const draft = useCommand(
    async (texts: EpisodeTexts, logline: string, storySoFar: string) => {
      const before = await store({ ...(await checkedChanges()).changed, logline });
      const written = await aiApi.episodeAiWriteFull(episode.id, draftInstruction(storySoFar));
      const next = applyDraft(texts, written, logline);
      const status = savedStatus(next.script, before.status);
      await store({ title: next.title, logline: next.logline, script: next.script, ...(status && { status }) });
      return next;
    },
    { ...AI_FAILURE, successKey: 'ai.writeFullDone', invalidate: [episodesKey] },
  );

  const split = useCommand(
    async () => {
      const { changed } = await checkedChanges();
      if (Object.keys(changed).length > 0) await store(changed);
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
      run: (texts: EpisodeTexts, logline: string, storySoFar: string) => draft.run(texts, logline, storySoFar).then(refreshOnFailure),
    },
    split: { pending: split.pending, run: () => split.run().then(refreshOnFailure) },
  };
}

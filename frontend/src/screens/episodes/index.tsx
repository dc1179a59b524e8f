import { useCallback, useRef, useState } from 'react';
import { useParams } from 'react-router-dom';
import { episodeApi, type Episode } from '../../bridge/api/episode';
import { useAssets, useEpisodes } from '../../bridge/hooks';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';
import { useT } from '../../i18n/useT';
import { isRepeatClick } from '../../lib/repeatClick';
import { requestConfirm } from '../../stores/confirm';
import { EmptyState } from '../../ui';
import { EpisodeCard } from './EpisodeCard';
import { EpisodeEditor } from './EpisodeEditor';
import { chosenEpisode, episodeName } from './episodeModel';
import { isDamaged, readableRows } from '../../bridge/api/listRow';
import { DamagedRowNotice } from '../shared/DamagedRowNotice';

/** Route "/p/:projectId/episodes": the project's episodes and the editor of the chosen one. */
export default function EpisodesPage() {
  const t = useT();
  const { projectId = '' } = useParams();
  const episodes = useEpisodes(projectId);
  const assets = useAssets(projectId);
  const [heldId, setHeldId] = useState<string | null>(null);
  const dirty = useRef(false);
  const rows = episodes.data ?? [];
  const list = readableRows(rows);
  const chosen = chosenEpisode(list, heldId);
  const episodesKey = queryKeys.episodes(projectId);
  const noteDirty = useCallback((now: boolean) => {
    dirty.current = now;
  }, []);

  const create = useCommand(() => episodeApi.episodeCreate(projectId), {
    invalidate: [episodesKey],
    singleFlight: true,
    onSuccess: (episode) => setHeldId(episode.id),
  });
  const remove = useCommand((episode: Episode) => episodeApi.episodeDelete(episode.id), {
    invalidate: [episodesKey],
    onSuccess: (_, episode) => setHeldId((held) => (held === episode.id ? null : held)),
  });

  // Another episode replaces the editor and its texts: unsaved edits are given up only on request.
  const mayLeaveEditor = async () => !dirty.current || requestConfirm({ message: t('episodes.unsavedConfirm'), danger: true });
  const choose = async (id: string) => {
    if (id !== chosen?.id && (await mayLeaveEditor())) setHeldId(id);
  };
  const createEpisode = async () => {
    if ((await mayLeaveEditor()) && (await create.run()) === undefined) void episodes.refetch();
  };
  const deleteEpisode = async (episode: Episode) => {
    if (!(await requestConfirm({ message: t('episodes.deleteConfirm', { values: { name: episodeName(episode) } }), danger: true }))) return;
    if ((await remove.run(episode)) === undefined) void episodes.refetch();
  };

  return (
    <div className="vm-slide flex h-full min-h-[560px] gap-4 p-4">
      <aside className="flex w-[300px] shrink-0 flex-col gap-2 overflow-y-auto">
        {rows.map((episode, i) =>
          isDamaged(episode) ? (
            <DamagedRowNotice key={`damaged-${i}-${episode.id}`} row={episode} />
          ) : (
            <EpisodeCard
              key={episode.id}
              episode={episode}
              chosen={episode.id === chosen?.id}
              onChoose={() => void choose(episode.id)}
              onDelete={() => void deleteEpisode(episode)}
              deleting={remove.pending}
            />
          ),
        )}
        <button
          type="button"
          disabled={create.pending}
          onClick={(e) => {
            if (!isRepeatClick(e)) void createEpisode();
          }}
          className="rounded-xl border border-dashed border-line-btn py-3 text-[13px] text-t3 hover:border-accent hover:text-accent disabled:opacity-45"
        >
          {t('episodes.new')}
        </button>
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        {chosen ? (
          <EpisodeEditor
            key={chosen.id}
            projectId={projectId}
            episode={chosen}
            assets={readableRows(assets.data ?? [])}
            onDirtyChange={noteDirty}
          />
        ) : (
          episodes.isSuccess && <EmptyState title={t('episodes.empty')} className="flex-1" />
        )}
      </div>
    </div>
  );
}

import { useCallback, useDeferredValue, useState } from 'react';
import { useParams, useSearchParams } from 'react-router-dom';
import { useEpisodes } from '../../bridge/hooks';
import { useT } from '../../i18n/useT';
import { EmptyState } from '../../ui';
import { ShotColumn } from './ShotColumn';
import { ShotEditor } from './editor/ShotEditor';
import { selectedShot, shownEpisode } from './shotBoardModel';
import { useBoardCommands } from './useBoardCommands';
import { useShots } from './useShotQueries';
import { readableRows } from '../../bridge/api/listRow';

/**
 * Route "/p/:projectId/shots" ("?ep=<episode id>" opens that episode): the episode's shots on
 * the left, the chosen shot's editor on the right.
 */
export default function ShotsPage() {
  const t = useT();
  const { projectId = '' } = useParams();
  const [params] = useSearchParams();
  // Read once: choosing in the picker does not rewrite the address.
  const [chosenId, setChosenId] = useState(() => params.get('ep'));
  const [selection, setSelection] = useState<Record<string, string>>({});
  const episodes = useEpisodes(projectId);
  const episodeList = readableRows(episodes.data ?? []);
  const episode = shownEpisode(episodeList, chosenId);
  const shots = useShots(episode?.id);
  const rows = shots.data;
  const list = readableRows(rows ?? []);
  const { shot, previous } = selectedShot(list, episode ? selection[episode.id] : undefined);
  // The editor first appears one render after the list, in a render React may interrupt: opening
  // the board lays out the list and then the editor, not both in one block of the page's thread.
  const editorShown = useDeferredValue(shot !== null);

  const episodeId = episode?.id ?? '';
  const select = useCallback((shotId: string) => setSelection((was) => ({ ...was, [episodeId]: shotId })), [episodeId]);
  const commands = useBoardCommands(episodeId, select);

  if (episodes.isSuccess && episodeList.length === 0) {
    return <EmptyState className="h-full" title={t('shots.noEpisode')} />;
  }
  if (!episode) return null;

  return (
    <div className="vm-slide flex h-full min-h-0">
      <ShotColumn
        episodes={episodeList}
        episode={episode}
        shots={rows}
        selectedId={shot?.id}
        onChooseEpisode={setChosenId}
        onSelect={select}
        commands={commands}
      />
      <section className="min-w-0 flex-1 overflow-y-auto p-6">
        {shot && editorShown ? (
          <ShotEditor
            key={shot.id}
            projectId={projectId}
            shot={shot}
            previousShotId={previous?.id}
            onDelete={commands.remove}
            deleting={commands.removing}
          />
        ) : (
          !shot && shots.isSuccess && <EmptyState title={t('shots.empty')} />
        )}
      </section>
    </div>
  );
}

import { useRef } from 'react';
import type { Episode } from '../../bridge/api/episode';
import type { ShotDTO } from '../../bridge/api/shot';
import { useT } from '../../i18n/useT';
import { isRepeatClick } from '../../lib/repeatClick';
import { Button, Spinner } from '../../ui';
import { EpisodePicker } from './EpisodePicker';
import { ShotList } from './ShotList';
import { boardSummary } from './shotBoardModel';
import { useBatchGeneration } from './useBatchGeneration';
import { useBoardCommands } from './useBoardCommands';
import { readableRows, type ListRow } from '../../bridge/api/listRow';

interface ShotColumnProps {
  episodes: readonly Episode[];
  episode: Episode;
  /** The board's rows, a damaged one in its place; undefined until they were read. */
  shots: readonly ListRow<ShotDTO>[] | undefined;
  selectedId: string | undefined;
  onChooseEpisode: (id: string) => void;
  onSelect: (shotId: string) => void;
  commands: ReturnType<typeof useBoardCommands>;
}

/**
 * The left column: episode picker, summary, whole-episode generation, the shot list and the
 * buttons that add shots. The list scrolls in a box of its own, so the buttons below it stay in
 * view however many shots there are.
 */
export function ShotColumn({ episodes, episode, shots, selectedId, onChooseEpisode, onSelect, commands }: ShotColumnProps) {
  const t = useT();
  const batch = useBatchGeneration(episode.id);
  // Until the rows were read nothing is counted: a board that could not be read is not an empty one.
  const summary = shots && boardSummary(readableRows(shots));
  const listBox = useRef<HTMLDivElement>(null);
  return (
    <aside className="flex w-[340px] shrink-0 flex-col gap-3 overflow-y-auto border-r border-hair p-4">
      <h1 className="text-[18px] font-bold">{t('shots.title')}</h1>
      <EpisodePicker episodes={episodes} shown={episode} onChoose={onChooseEpisode} />
      <div data-shot-summary className="text-[12px] text-t3">
        {summary ? t('shots.shotCount', { values: { count: summary.count, secs: summary.secs } }) : t('common.loading')}
      </div>
      <Button
        className="flex w-full items-center justify-center gap-2"
        disabled={batch.running || !shots?.length}
        onClick={() => void batch.start()}
      >
        {batch.running && <Spinner />}
        {t(batch.running ? 'shots.batchRunning' : 'shots.batchBtn')}
      </Button>
      <div ref={listBox} data-shot-list-box className="relative min-h-[120px] flex-1 overflow-y-auto">
        {shots && <ShotList shots={shots} selectedId={selectedId} onSelect={onSelect} onDelete={commands.remove} scrollRef={listBox} />}
      </div>
      <div className="flex shrink-0 gap-2">
        <Button
          variant="secondary"
          className="flex-1 border-dashed"
          disabled={commands.creating}
          onClick={(e) => {
            if (!isRepeatClick(e)) void commands.create();
          }}
        >
          {t('shots.newShot')}
        </Button>
        <Button
          variant="secondary"
          className="flex flex-1 items-center justify-center gap-2"
          title={t('shots.aiContinueHint')}
          disabled={commands.continuing}
          onClick={(e) => {
            if (!isRepeatClick(e)) void commands.aiContinue();
          }}
        >
          {commands.continuing && <Spinner />}
          {t(commands.continuing ? 'shots.aiContinuing' : 'shots.aiContinue')}
        </Button>
      </div>
    </aside>
  );
}

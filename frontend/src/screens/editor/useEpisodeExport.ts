import { useState } from 'react';
import { exportApi } from '../../bridge/api';
import { useEpisodes } from '../../bridge/hooks';
import { useCommand } from '../../bridge/useCommand';
import { t } from '../../i18n/useT';
import { showToast } from '../../stores/toast';
import { pickDirectory } from './useRender';
import { readableRows } from '../../bridge/api/listRow';

export type EpisodeExport = 'takes' | 'fcpxml' | 'srt';

/** Each export: its command, and its success text filled from the result. */
const EXPORTS: Record<EpisodeExport, (episodeId: string, dir: string) => Promise<string>> = {
  takes: async (id, dir) => {
    const { exported, skipped } = await exportApi.exportTakes(id, dir);
    return t('edit.expTakesDone', { values: { count: exported, skipped } });
  },
  fcpxml: async (id, dir) => t('edit.expNleDone', { values: { count: (await exportApi.exportFcpxml(id, dir)).exported } }),
  srt: async (id, dir) => t('edit.expSrtDone', { values: { count: (await exportApi.exportSrt(id, dir)).subtitles } }),
};

/**
 * The episode export menu's state and its three exports, which work from an episode's shots
 * and selected takes (not from the timeline). The menu acts on the chosen episode, else the
 * project's first.
 */
export function useEpisodeExport(projectId: string, closeMenu: () => void) {
  const episodes = readableRows(useEpisodes(projectId).data ?? []);
  const [chosenId, setChosenId] = useState('');
  const episode = episodes.find((e) => e.id === chosenId) ?? episodes[0];

  const run = useCommand(
    async (kind: EpisodeExport, episodeId: string) => {
      // A cancelled picker leaves the menu open and writes nothing.
      const dir = await pickDirectory();
      if (!dir) return null;
      closeMenu();
      return EXPORTS[kind](episodeId, dir);
    },
    { onSuccess: (done) => done && showToast(done, 'success') },
  );

  return {
    episodes,
    episode,
    choose: setChosenId,
    exporting: run.pending,
    run: (kind: EpisodeExport) => {
      if (episode && !run.pending) void run.run(kind, episode.id);
    },
  };
}

export type EpisodeExportState = ReturnType<typeof useEpisodeExport>;

import type { Episode } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { Select } from '../../ui';
import { MenuItem } from './FloatingMenu';
import type { EpisodeExport, EpisodeExportState } from './useEpisodeExport';

const episodeLabel = (episode: Episode) => `E${String(episode.no).padStart(2, '0')} ${episode.title ?? ''}`.trimEnd();

const ENTRIES: [EpisodeExport, string, string][] = [
  ['takes', 'edit.expTakes', 'edit.expTakesHint'],
  ['fcpxml', 'edit.expNle', 'edit.expNleHint'],
  ['srt', 'edit.expSrt', 'edit.expSrtHint'],
];

/** The episode to export (when there are several) and the three ways to export it. */
export function EpisodeExportMenu({ state }: { state: EpisodeExportState }) {
  const t = useT();
  const { episodes, episode } = state;
  return (
    <div data-testid="episode-export" className="flex flex-col gap-0.5">
      {episodes.length > 1 && episode && (
        <Select
          aria-label={t('nav.episodes')}
          options={episodes.map((e) => ({ value: e.id, label: episodeLabel(e) }))}
          value={episode.id}
          onChange={state.choose}
          className="mb-1"
        />
      )}
      {ENTRIES.map(([kind, title, hint]) => (
        <MenuItem key={kind} hint={t(hint)} onClick={() => state.run(kind)}>
          {t(title)}
        </MenuItem>
      ))}
    </div>
  );
}

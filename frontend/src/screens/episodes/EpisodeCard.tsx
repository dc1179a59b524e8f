import { Trash2 } from 'lucide-react';
import type { Episode } from '../../bridge/api/episode';
import { useT } from '../../i18n/useT';
import { Badge, IconButton } from '../../ui';
import { productionCode } from '../shared/productionCode';
import { episodeBadgeColour, episodeCardNote } from './episodeModel';
import { boundedText } from '../../lib/boundedText';

export interface EpisodeCardProps {
  episode: Episode;
  chosen: boolean;
  onChoose: () => void;
  onDelete: () => void;
  deleting: boolean;
}

export function EpisodeCard({ episode, chosen, onChoose, onDelete, deleting }: EpisodeCardProps) {
  const t = useT();
  return (
    <div data-episode-card={episode.id} className="group relative">
      <button
        type="button"
        aria-pressed={chosen}
        onClick={onChoose}
        className={`w-full rounded-xl border bg-card px-3.5 py-3 text-left transition-colors ${chosen ? 'border-accent' : 'border-line hover:border-line-btn'}`}
      >
        <div className="flex items-center gap-2 pr-7">
          <span className="font-mono text-[12px] font-semibold text-accent">{productionCode('E', episode.no)}</span>
          <Badge color={episodeBadgeColour(episode.status)}>{t(`episodes.statuses.${episode.status}`, { default: episode.status })}</Badge>
        </div>
        <div className="mt-1.5 truncate text-[13.5px] font-medium text-t1" title={episode.title || undefined}>
          {boundedText(episode.title) || t('episodes.untitled')}
        </div>
        <div className="mt-1 line-clamp-2 text-[12px] leading-relaxed [overflow-wrap:anywhere] text-t3" title={episodeCardNote(episode)}>
          {boundedText(episodeCardNote(episode))}
        </div>
      </button>
      <IconButton
        label={t('common.delete')}
        disabled={deleting}
        onClick={onDelete}
        className="absolute right-2 top-2 rounded-md p-1.5 text-t4 opacity-0 transition-opacity hover:bg-err/10 hover:text-err focus:opacity-100 disabled:opacity-45 group-hover:opacity-100"
      >
        <Trash2 size={14} aria-hidden />
      </IconButton>
    </div>
  );
}

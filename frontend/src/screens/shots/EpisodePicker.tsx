import { useEffect, useRef, useState } from 'react';
import { ChevronDown } from 'lucide-react';
import type { Episode } from '../../bridge/api/episode';
import { useT } from '../../i18n/useT';
import { Input } from '../../ui';
import { productionCode } from '../shared/productionCode';
import { filterEpisodes } from './shotBoardModel';

function EpisodeLabel({ episode }: { episode: Episode }) {
  const t = useT();
  return (
    <>
      <span className="font-mono text-accent">{productionCode('E', episode.no)}</span>
      <span className="truncate">{episode.title || t('episodes.untitled')}</span>
    </>
  );
}

/** The drop-down that chooses the board's episode, with a filter by code, number or title. */
export function EpisodePicker({
  episodes,
  shown,
  onChoose,
}: {
  episodes: readonly Episode[];
  shown: Episode;
  onChoose: (id: string) => void;
}) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState('');
  const panel = useRef<HTMLDivElement>(null);
  const matches = filterEpisodes(episodes, filter);

  const toggle = () => {
    setOpen((was) => !was);
    setFilter('');
  };
  const choose = (id: string) => {
    onChoose(id);
    setOpen(false);
  };

  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (!panel.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', outside);
    return () => document.removeEventListener('mousedown', outside);
  }, [open]);

  return (
    <div ref={panel} className="relative">
      <button
        type="button"
        data-episode-picker
        aria-expanded={open}
        onClick={toggle}
        className="flex w-full items-center gap-2 rounded-lg border border-line bg-card px-3 py-2 text-left text-[13px] hover:border-line-btn"
      >
        <EpisodeLabel episode={shown} />
        <ChevronDown size={14} aria-hidden className={`ml-auto shrink-0 transition-transform ${open ? 'rotate-180' : ''}`} />
      </button>
      {open && (
        <div className="absolute inset-x-0 top-full z-20 mt-1 flex max-h-[320px] flex-col rounded-lg border border-line-btn bg-card p-2 shadow-xl">
          <Input
            autoFocus
            value={filter}
            placeholder={t('shots.epFilter')}
            onChange={(e) => setFilter(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape') setOpen(false);
              if (e.key === 'Enter' && matches[0]) choose(matches[0].id);
            }}
          />
          <div role="listbox" className="mt-2 min-h-0 overflow-y-auto">
            {matches.length === 0 ? (
              <div className="px-2 py-2 text-[12px] text-t4">{t('shots.epFilterEmpty')}</div>
            ) : (
              matches.map((episode) => (
                <button
                  key={episode.id}
                  type="button"
                  role="option"
                  aria-selected={episode.id === shown.id}
                  onClick={() => choose(episode.id)}
                  className={`flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-[13px] hover:bg-navsel ${episode.id === shown.id ? 'bg-navsel' : ''}`}
                >
                  <EpisodeLabel episode={episode} />
                </button>
              ))
            )}
          </div>
        </div>
      )}
    </div>
  );
}

import type { StyleRow } from '../../bridge/api/style';
import { useT } from '../../i18n/useT';
import { MediaThumb } from '../../ui';

export interface StyleGridProps {
  styles: readonly StyleRow[];
  selectedId: string | null;
  syncing: boolean;
  /** Choosing the chosen style keeps it: a style can be changed, not removed. */
  onSelect: (styleId: string) => void;
}

/** The style tiles; a style without a usable picture shows its name in the frame. */
export function StyleGrid({ styles, selectedId, syncing, onSelect }: StyleGridProps) {
  const t = useT();
  const selected = styles.find((s) => s.id === selectedId);
  return (
    <div role="group" aria-label={t('projects.style')}>
      <div className="mb-1.5 flex items-baseline gap-2 text-[12px] font-medium text-t3">
        {t('projects.style')}
        {syncing && <span className="text-[10.5px] font-normal text-t4">{t('projects.styleSyncing')}</span>}
      </div>
      <div className="grid max-h-[352px] grid-cols-3 gap-2 overflow-y-auto pr-1">
        {styles.map((style) => {
          const chosen = style.id === selectedId;
          const name = (
            <span className="flex h-full w-full items-center justify-center p-2 text-center text-[12px] text-t2">{style.name}</span>
          );
          return (
            <button
              key={style.id}
              type="button"
              title={style.prompt}
              aria-pressed={chosen}
              onClick={() => onSelect(style.id)}
              className={`overflow-hidden rounded-lg border text-left transition-colors ${chosen ? 'border-accent' : 'border-line hover:border-line-btn'}`}
            >
              <div className="aspect-video w-full bg-navsel">
                <MediaThumb src={style.image_url} alt={style.name} fallback={name} className="h-full w-full" />
              </div>
              <div className={`truncate px-2 py-1.5 text-[11.5px] ${chosen ? 'text-accent' : 'text-t2'}`}>{style.name}</div>
            </button>
          );
        })}
      </div>
      {selected && <p className="mt-2 line-clamp-2 text-[11.5px] leading-relaxed text-t4">{selected.prompt}</p>}
    </div>
  );
}

import { RotateCw } from 'lucide-react';
import { useMediaReady } from '../../../../bridge/hooks';
import { mediaSrc } from '../../../../bridge/media';
import { useT } from '../../../../i18n/useT';
import { IconButton, MediaThumb, Spinner } from '../../../../ui';
import { EstimatedCost } from '../../EstimatedCost';
import { GenerationTips } from '../../GenerationTips';
import type { SetShot } from './genModel';
import type { useGeneration } from './useGeneration';
import { useTaskResult } from './useTaskResult';

type Generation = ReturnType<typeof useGeneration>;

function SetTile({ shot, gen, onZoom }: { shot: SetShot; gen: Generation; onZoom: (src: string) => void }) {
  const t = useT();
  const mediaReady = useMediaReady();
  const result = useTaskResult(gen.setTasks[shot.key], 1);
  const take = result.takes[0];
  const src = take && mediaReady ? mediaSrc(take.file_path) : '';
  const retry = () => void gen.retryShot.run(shot);
  return (
    <div data-set-tile={shot.key}>
      <div className="mb-1 flex items-center gap-1.5 text-[12px] text-t2">
        {t(shot.labelKey)}
        {shot.primary && <span className="rounded bg-accent/15 px-1 text-[10px] text-accent">{t('assets.primary')}</span>}
        {shot.avatar && <span className="rounded bg-info/15 px-1 text-[10px] text-info">{t('gen.shot.avatar')}</span>}
      </div>
      <div className="group relative aspect-square overflow-hidden rounded-lg border border-line bg-input">
        {result.failed ? (
          <button
            type="button"
            disabled={gen.retryShot.pending || !gen.picked}
            onClick={retry}
            className="flex h-full w-full flex-col items-center justify-center gap-1 text-[12px]"
          >
            <span className="text-err">{t('gen.failed')}</span>
            <span className="text-t3">{t('gen.regen')}</span>
          </button>
        ) : take ? (
          <>
            <button type="button" className="h-full w-full" onClick={() => src && onZoom(src)}>
              <MediaThumb src={src} className="h-full w-full" />
            </button>
            <IconButton
              label={t('gen.regen')}
              disabled={gen.retryShot.pending || !gen.picked}
              onClick={retry}
              className="absolute top-1 right-1 hidden rounded bg-black/70 p-1 text-t1 group-hover:block"
            >
              <RotateCw size={12} aria-hidden />
            </IconButton>
          </>
        ) : (
          <div className="flex h-full items-center justify-center text-accent">
            <Spinner size={22} />
          </div>
        )}
      </div>
    </div>
  );
}

/** The set made from the picked image: one tile per view, each polled and retried on its own. */
export function Step2({ gen, onZoom }: { gen: Generation; onZoom: (src: string) => void }) {
  const t = useT();
  const single = gen.shots.length === 1;
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between text-[12px] text-t3">
        <span>{t('gen.step2Hint')}</span>
        <span className="flex items-center gap-1.5">
          {t('assets.willCost')}
          <EstimatedCost kind="image" params={{ n: gen.shots.length, quality: gen.quality }} />
        </span>
      </div>
      <div className={single ? 'mx-auto w-full max-w-[300px]' : 'grid grid-cols-3 gap-3'}>
        {gen.shots.map((shot) => (
          <SetTile key={shot.key} shot={shot} gen={gen} onZoom={onZoom} />
        ))}
      </div>
      {!gen.saving && <GenerationTips />}
    </div>
  );
}

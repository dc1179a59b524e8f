import { Check, ZoomIn } from 'lucide-react';
import { useMediaReady } from '../../../../bridge/hooks';
import { mediaSrc } from '../../../../bridge/media';
import { useT } from '../../../../i18n/useT';
import { Button, IconButton, MediaThumb, Spinner, ToggleChip } from '../../../../ui';
import { EstimatedCost } from '../../EstimatedCost';
import { GenerationTips } from '../../GenerationTips';
import { COUNTS, QUALITIES } from './genModel';
import type { useGeneration } from './useGeneration';
import { useTaskResult } from './useTaskResult';

type Generation = ReturnType<typeof useGeneration>;

/** Base images from the description (or one reference), one of which the user picks. */
export function Step1({ gen, onZoom }: { gen: Generation; onZoom: (src: string) => void }) {
  const t = useT();
  const mediaReady = useMediaReady();
  const base = useTaskResult(gen.baseTask, gen.n);
  const imageMode = gen.mode === 'image';
  // A running task would lose its images to a new one: one paid request at a time.
  const busy = gen.generateBase.pending || (gen.baseTask !== undefined && !base.done);

  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <ToggleChip selected={!imageMode} onClick={() => gen.setMode('text')}>
          {t('gen.byText')}
        </ToggleChip>
        <ToggleChip selected={imageMode} onClick={() => gen.setMode('image')}>
          {t('gen.byImage')}
        </ToggleChip>
        {imageMode && (
          <>
            <Button
              variant="secondary"
              disabled={gen.uploadRef.pending}
              onClick={() => void gen.uploadRef.choose()}
              className="ml-2 flex items-center gap-1.5"
            >
              {gen.uploadRef.pending && <Spinner />}
              {gen.uploadRef.pending ? t('gen.uploading') : t('gen.uploadRef')}
            </Button>
            {gen.refUrl && <img src={gen.refUrl} alt="" data-ref-url className="h-12 w-12 rounded-md object-cover" />}
          </>
        )}
      </div>

      <div className="flex items-center gap-2 text-[12px] text-t3">
        <span className="w-16">{t('gen.quality')}</span>
        {QUALITIES.map((quality) => (
          <ToggleChip key={quality} selected={gen.quality === quality} onClick={() => gen.setQuality(quality)}>
            {t(`gen.quality_${quality}`)}
          </ToggleChip>
        ))}
      </div>

      <div className="flex items-center gap-2 text-[12px] text-t3">
        <span className="w-16">{t('gen.count')}</span>
        {imageMode ? (
          <span className="text-t2">{t('gen.oneByRef')}</span>
        ) : (
          COUNTS.map((count) => (
            <ToggleChip key={count} selected={gen.count === count} onClick={() => gen.setCount(count)}>
              {count}
            </ToggleChip>
          ))
        )}
        <span className="ml-auto flex items-center gap-1.5">
          {t('assets.willCost')}
          <EstimatedCost kind="image" params={{ n: gen.n, quality: gen.quality }} />
        </span>
      </div>

      <Button
        action={gen.baseTask ? 'regenerate' : 'generate'}
        disabled={busy || (imageMode && !gen.refUrl)}
        onClick={() => void gen.generateBase.run()}
        className="flex items-center justify-center gap-1.5"
      >
        {busy && <Spinner />}
        {busy ? t('gen.generatingLong') : gen.baseTask ? t('gen.regen') : t('gen.generate')}
      </Button>

      {gen.baseTask && (
        <div>
          <div className="mb-2 text-[12px] text-t3">{t('gen.pickOne')}</div>
          {base.failed ? (
            <div className="flex items-center gap-3 py-4">
              <span className="text-[13px] text-err">{t('gen.failed')}</span>
              <Button variant="secondary" disabled={busy} onClick={() => void gen.generateBase.run()}>
                {t('gen.regen')}
              </Button>
            </div>
          ) : !base.done ? (
            <GenerationTips full />
          ) : (
            <div className="grid grid-cols-4 gap-2">
              {base.takes.map((take) => {
                const selected = gen.picked === take.file_path;
                const src = mediaReady ? mediaSrc(take.file_path) : '';
                return (
                  <div
                    key={take.id}
                    data-candidate={take.id}
                    className={`group relative aspect-square overflow-hidden rounded-lg border-2 ${selected ? 'border-accent' : 'border-transparent'}`}
                  >
                    <button type="button" className="h-full w-full" onClick={() => gen.setPicked(take.file_path)}>
                      <MediaThumb src={src} className="h-full w-full" />
                    </button>
                    {selected && (
                      <span className="absolute top-1 right-1 rounded-full bg-accent p-0.5 text-on-accent">
                        <Check size={12} aria-hidden />
                      </span>
                    )}
                    <IconButton
                      label={t('gen.viewLarge')}
                      onClick={() => src && onZoom(src)}
                      className="absolute bottom-1 left-1 hidden rounded bg-black/70 p-1 text-t1 group-hover:block"
                    >
                      <ZoomIn size={12} aria-hidden />
                    </IconButton>
                  </div>
                );
              })}
            </div>
          )}
        </div>
      )}
    </div>
  );
}

import { useT } from '../../i18n/useT';
import { Button, Dialog, ProgressBar } from '../../ui';
import { renderEstimateMb, type ExportHeight } from './exportModel';
import { formatClock } from './timelineModel';
import type { RenderState } from './useRender';

const HEIGHTS: ExportHeight[] = [720, 1080];

/** Where and how large the video is rendered, the render's progress, and its result. */
export function ExportDialog({ render, length }: { render: RenderState; length: number }) {
  const t = useT();
  const { folder, exporting, result, height } = render;
  return (
    <Dialog closeLabel={t('common.close')} open={render.open} onClose={render.close} title={t('edit.exportTitle')} width={460}>
      <div className="flex flex-col gap-3 text-[13px]">
        <div>
          <div className="mb-1 text-t3">{t('edit.exportDir')}</div>
          <div className="flex items-center gap-2">
            <div
              data-testid="export-folder"
              title={folder}
              className="min-w-0 flex-1 truncate rounded-lg border border-line-input bg-input px-3 py-2"
            >
              {folder || <span className="text-t4">{t('edit.exportDirNone')}</span>}
            </div>
            <Button variant="secondary" disabled={exporting || render.choosing} onClick={render.chooseFolder}>
              {t('edit.choose')}
            </Button>
          </div>
        </div>
        <div className="text-[12px] text-t3">
          {t('edit.exportFileName')}: <span data-testid="export-file-name">{render.fileName}</span>
        </div>
        <div className="flex items-center gap-3">
          <span className="text-t3">{t('edit.exportRes')}</span>
          <div className="flex overflow-hidden rounded-lg border border-line-btn">
            {HEIGHTS.map((h) => (
              <button
                key={h}
                type="button"
                aria-pressed={h === height}
                disabled={exporting}
                onClick={() => render.setHeight(h)}
                className={`px-3 py-1 text-[12px] disabled:opacity-45 ${h === height ? 'bg-accent text-on-accent' : 'text-t2 hover:text-t1'}`}
              >
                {h}P
              </button>
            ))}
          </div>
        </div>
        <div className="text-t3">
          {t('edit.exportEst')} <span className="text-t1">~{renderEstimateMb(length, height)} MB </span>
          <span className="text-t4">· {formatClock(length)}</span>
        </div>
        {render.storesEdits && (
          <div data-testid="export-stores" className="text-[12px] text-accent">
            {t('edit.exportStores')}
          </div>
        )}
        {(exporting || result) && (
          <div>
            <div className="mb-1 flex justify-between text-[12px]">
              <span className={result ? 'text-ok' : 'text-t2'}>{t(result ? 'edit.exportOk' : 'edit.exporting')}</span>
              <span className="font-mono">{render.progress}%</span>
            </div>
            <ProgressBar value={render.progress} label={t('edit.exporting')} />
          </div>
        )}
        <div className="mt-2 flex justify-end gap-2">
          {result ? (
            <>
              <Button variant="secondary" onClick={render.reveal}>
                {t('edit.openFolder')}
              </Button>
              <Button onClick={render.close}>{t('edit.done')}</Button>
            </>
          ) : (
            <>
              <Button variant="secondary" disabled={exporting} onClick={render.close}>
                {t('common.cancel')}
              </Button>
              <Button disabled={exporting || !folder} onClick={render.start}>
                {t(exporting ? 'edit.exporting' : 'edit.export')}
              </Button>
            </>
          )}
        </div>
      </div>
    </Dialog>
  );
}

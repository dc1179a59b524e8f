import { ChevronDown, RefreshCw } from 'lucide-react';
import { useT } from '../../i18n/useT';
import { Button, ProgressBar } from '../../ui';
import type { RenderState } from './useRender';
import type { Busy } from './useTimelineCommands';

export interface EditorHeaderProps {
  busy: Busy;
  dirty: boolean;
  canSave: boolean;
  hasClips: boolean;
  hasEpisodes: boolean;
  render: RenderState;
  onAutoImport: () => void;
  onSave: () => void;
  onExportAssets: (anchor: HTMLElement) => void;
}

/** The title, auto-import, and at the right saving, the episode exports and rendering. */
export function EditorHeader({
  busy,
  dirty,
  canSave,
  hasClips,
  hasEpisodes,
  render,
  onAutoImport,
  onSave,
  onExportAssets,
}: EditorHeaderProps) {
  const t = useT();
  const idle = busy === 'none';
  return (
    <header className="flex items-center gap-3">
      <h1 className="text-[20px] font-bold">{t('nav.editor')}</h1>
      <Button variant="secondary" disabled={!idle} onClick={onAutoImport} className="flex items-center gap-1.5 px-3! py-1.5!">
        <RefreshCw size={14} className={busy === 'importing' ? 'animate-spin' : ''} />
        {t('edit.autoImport')}
      </Button>
      <div className="ml-auto flex items-center gap-2">
        {render.exporting && !render.open && (
          <button
            type="button"
            data-testid="export-running"
            onClick={render.openDialog}
            className="flex w-40 flex-col gap-1 text-left text-[11px] text-t3"
          >
            <span>
              {t('edit.exporting')} {render.progress}%
            </span>
            <ProgressBar value={render.progress} label={t('edit.exporting')} />
          </button>
        )}
        <Button variant="secondary" dirty={dirty} disabled={!canSave} onClick={onSave}>
          {t('common.save')}
        </Button>
        <Button
          variant="secondary"
          disabled={!idle || !hasEpisodes}
          onClick={(e) => onExportAssets(e.currentTarget)}
          className="flex items-center gap-1"
        >
          {t('edit.exportAssets')}
          <ChevronDown size={14} />
        </Button>
        <Button disabled={!idle || !hasClips} onClick={render.openDialog}>
          {t('edit.export')}
        </Button>
      </div>
    </header>
  );
}

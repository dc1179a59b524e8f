import { Captions } from 'lucide-react';
import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { Button } from '../../ui';
import { visibleLength } from './timelineModel';

export interface SubtitleDialogProps {
  clip: EditClip | undefined;
  onChange: (id: string, edit: (clip: EditClip) => EditClip) => void;
  onClose: () => void;
}

/** A subtitle's text in a larger field; clicking beside the card closes it. */
export function SubtitleDialog({ clip, onChange, onClose }: SubtitleDialogProps) {
  const t = useT();
  if (!clip) return null;
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/55" onClick={onClose}>
      <div
        role="dialog"
        aria-modal="true"
        className="vm-slide w-[440px] rounded-2xl border border-line bg-card p-5"
        onClick={(e) => e.stopPropagation()}
      >
        <h2 className="mb-3 flex items-center gap-2 text-[16px] font-bold">
          <Captions size={16} /> {t('edit.editSubtitle')}
        </h2>
        <textarea
          autoFocus
          rows={3}
          value={clip.text}
          placeholder={t('edit.subtitlePlaceholder')}
          onChange={(e) => {
            const text = e.target.value;
            onChange(clip.id, (c) => ({ ...c, text }));
          }}
          className="w-full resize-none rounded-lg border border-line-input bg-input px-3 py-2 text-[13px] outline-none focus:border-accent"
        />
        <div className="mt-2 flex justify-between text-[12px] text-t3">
          <span>
            {t('edit.duration')}: {visibleLength(clip).toFixed(1)}s
          </span>
          <span>{t('edit.subtitleTip')}</span>
        </div>
        <div className="mt-4 flex justify-end">
          <Button onClick={onClose}>{t('edit.done')}</Button>
        </div>
      </div>
    </div>
  );
}

import { mediaSrc } from '../../../bridge/media';
import type { RefImage } from '../../../bridge/api/asset';
import { useT } from '../../../i18n/useT';
import { Button, MediaThumb } from '../../../ui';

export interface AvatarBlockProps {
  avatar: string;
  /** The asset's current reference images; one can be taken as the avatar. */
  refs: readonly RefImage[];
  mediaReady: boolean;
  uploading: boolean;
  onUpload: () => void;
  onChange: (avatar: string) => void;
}

/** A character's headshot for cards and shots: uploaded, taken from its images, or cleared. */
export function AvatarBlock({ avatar, refs, mediaReady, uploading, onUpload, onChange }: AvatarBlockProps) {
  const t = useT();
  return (
    <div data-avatar-block className="flex gap-3">
      <div className="h-16 w-16 shrink-0 overflow-hidden rounded-lg">
        {avatar && mediaReady ? (
          <MediaThumb src={mediaSrc(avatar)} className="h-full w-full" />
        ) : (
          <div className="flex h-full w-full items-center justify-center rounded-lg border border-dashed border-line-btn text-center text-[10px] text-t4">
            {t('assets.avatarNone')}
          </div>
        )}
      </div>
      <div className="min-w-0 flex-1">
        <div className="text-[12px] font-medium text-t3">{t('assets.avatarLabel')}</div>
        <div className="text-[10.5px] text-t4">{t('assets.avatarHint')}</div>
        <div className="mt-1.5 flex gap-2">
          <Button variant="secondary" disabled={uploading} onClick={onUpload} className="px-3 py-1 text-[12px]">
            {uploading ? t('assets.avatarUploading') : t('assets.avatarUpload')}
          </Button>
          {avatar && (
            <Button variant="ghost" onClick={() => onChange('')} className="px-2 py-1 text-[12px]">
              {t('assets.avatarClear')}
            </Button>
          )}
        </div>
        {refs.length > 0 && mediaReady && (
          <>
            <div className="mt-2 text-[10.5px] text-t4">{t('assets.avatarFromRef')}</div>
            <div className="mt-1 flex flex-wrap gap-1.5">
              {refs.map((entry, index) => (
                <button
                  key={`${index}:${entry.path}`}
                  type="button"
                  aria-pressed={entry.path === avatar}
                  onClick={() => onChange(entry.path)}
                  className={`h-10 w-10 overflow-hidden rounded-md ${entry.path === avatar ? 'ring-2 ring-accent' : 'opacity-50 hover:opacity-100'}`}
                >
                  <MediaThumb src={mediaSrc(entry.path)} className="h-full w-full" />
                </button>
              ))}
            </div>
          </>
        )}
      </div>
    </div>
  );
}

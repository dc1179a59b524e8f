import { memo } from 'react';
import { Blend, Plus } from 'lucide-react';
import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { IconButton } from '../../ui';
import { atTime } from './timeScale';

/** The button on a picture clip's start edge that picks its transition from the clip before it. */
export const TransitionMarker = memo(function TransitionMarker({
  clip,
  onOpen,
}: {
  clip: EditClip;
  onOpen: (clipId: string, anchor: Element) => void;
}) {
  const t = useT();
  const label = t(`edit.trans.${clip.transition}`, { default: clip.transition });
  const cut = clip.transition === 'none';
  return (
    <IconButton
      data-marker={clip.id}
      label={label}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => onOpen(clip.id, e.currentTarget)}
      className={`absolute top-[11px] z-[5] flex h-[18px] w-[18px] items-center justify-center rounded-full border border-line-btn bg-card ${
        cut ? 'text-t3' : 'text-accent'
      }`}
      style={{ left: atTime(clip.start_s, -9) }}
    >
      {cut ? <Plus size={11} /> : <Blend size={11} />}
    </IconButton>
  );
});

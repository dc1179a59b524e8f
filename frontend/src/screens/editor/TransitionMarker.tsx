import { memo } from 'react';
import { Blend, Plus } from 'lucide-react';
import type { EditClip } from '../../bridge/types';
import { useT } from '../../i18n/useT';
import { IconButton } from '../../ui';
import { atTime } from './timeScale';

/**
 * The button over a picture clip's start edge, in its row's top strip (clear of both clips' trim
 * handles), that picks its transition from the clip before it.
 */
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
      className={`absolute top-px z-[5] flex h-[14px] w-[14px] items-center justify-center rounded-full border border-line-btn bg-card ${
        cut ? 'text-t3' : 'text-accent'
      }`}
      style={{ left: atTime(clip.start_s, -7) }}
    >
      {cut ? <Plus size={9} /> : <Blend size={9} />}
    </IconButton>
  );
});

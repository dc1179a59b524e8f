import { useEffect, useRef, type RefObject } from 'react';
import type { ShotDTO } from '../../bridge/api/shot';
import { useListVirtualizer } from '../shared/useListVirtualizer';
import { ShotCard } from './ShotCard';
import { isDamaged, type ListRow } from '../../bridge/api/listRow';
import { DamagedRowNotice } from '../shared/DamagedRowNotice';

const CARD_ESTIMATE_PX = 104;
const GAP_PX = 8;

interface ShotListProps {
  shots: readonly ListRow<ShotDTO>[];
  selectedId: string | undefined;
  onSelect: (shotId: string) => void;
  onDelete: (shot: ShotDTO) => void;
  /** The box the list scrolls in; positioned, so that the list's offsetTop is measured in it. */
  scrollRef: RefObject<HTMLElement | null>;
}

/**
 * The episode's shot cards. Only the cards in view (and a few either side) are drawn, so an
 * episode of hundreds of shots opens and changes selection as fast as one of ten.
 */
export function ShotList({ shots, selectedId, onSelect, onDelete, scrollRef }: ShotListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const { virtualizer, offset, style } = useListVirtualizer(listRef, {
    count: shots.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => CARD_ESTIMATE_PX + GAP_PX,
    getItemKey: (index) => (isDamaged(shots[index]) ? `damaged-${index}-${shots[index].id}` : shots[index].id),
    overscan: 6,
  });
  // A shot selected from elsewhere (a new one, an AI continuation) is brought into view.
  const selectedIndex = shots.findIndex((shot) => shot.id === selectedId);
  useEffect(() => {
    if (selectedIndex >= 0) virtualizer.scrollToIndex(selectedIndex, { align: 'auto' });
  }, [selectedIndex, virtualizer]);

  return (
    <div ref={listRef} data-shot-list style={style}>
      {virtualizer.getVirtualItems().map((item) => (
        <div
          key={item.key}
          data-index={item.index}
          ref={virtualizer.measureElement}
          className="absolute inset-x-0"
          style={{ top: item.start - offset, paddingBottom: GAP_PX }}
        >
          <ShotRow row={shots[item.index]} selectedId={selectedId} onSelect={onSelect} onDelete={onDelete} />
        </div>
      ))}
    </div>
  );
}

function ShotRow({
  row,
  selectedId,
  ...actions
}: { row: ListRow<ShotDTO>; selectedId: string | undefined } & Pick<ShotListProps, 'onSelect' | 'onDelete'>) {
  if (isDamaged(row)) return <DamagedRowNotice row={row} />;
  return <ShotCard shot={row} selected={row.id === selectedId} {...actions} />;
}

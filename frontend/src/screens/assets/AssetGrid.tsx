import { useRef } from 'react';
import type { Asset } from '../../bridge/api/asset';
import { isDamaged, type ListRow } from '../../bridge/api/listRow';
import { DamagedRowNotice } from '../shared/DamagedRowNotice';
import { columnCount, GRID_GAP, gridRows } from '../shared/gridModel';
import { useElementWidth } from '../shared/useElementWidth';
import { useListVirtualizer } from '../shared/useListVirtualizer';
import { AssetCard } from './AssetCard';

const MIN_COLUMN = 180;
/** The card's text below its square picture. */
const CARD_TEXT_HEIGHT = 110;

/**
 * The cards in columns of at least 180 px. Only the rows on screen (and two either side) are
 * drawn, in the pane the page scrolls in, so hundreds of assets open as fast as ten.
 */
export function AssetGrid({
  assets,
  mediaReady,
  onOpen,
}: {
  assets: readonly ListRow<Asset>[];
  mediaReady: boolean;
  onOpen: (asset: Asset) => void;
}) {
  const gridRef = useRef<HTMLDivElement>(null);
  const width = useElementWidth(gridRef);
  const columns = columnCount(width, MIN_COLUMN);
  const rows = gridRows(assets, columns);
  const cardWidth = (width - GRID_GAP * (columns - 1)) / columns;
  const { virtualizer, offset, style } = useListVirtualizer(gridRef, {
    count: rows.length,
    getScrollElement: () => gridRef.current?.closest('main') ?? null,
    estimateSize: () => Math.max(MIN_COLUMN, cardWidth) + CARD_TEXT_HEIGHT + GRID_GAP,
    overscan: 2,
  });

  return (
    <div ref={gridRef} style={style}>
      {virtualizer.getVirtualItems().map((row) => (
        <div
          key={row.key}
          data-index={row.index}
          ref={virtualizer.measureElement}
          className="absolute inset-x-0 grid"
          style={{
            top: row.start - offset,
            gap: GRID_GAP,
            paddingBottom: GRID_GAP,
            gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
          }}
        >
          {rows[row.index].map((asset, i) =>
            isDamaged(asset) ? (
              <DamagedRowNotice key={`damaged-${i}-${asset.id}`} row={asset} className="self-start" />
            ) : (
              <AssetCard key={asset.id} asset={asset} mediaReady={mediaReady} onOpen={() => onOpen(asset)} />
            ),
          )}
        </div>
      ))}
    </div>
  );
}

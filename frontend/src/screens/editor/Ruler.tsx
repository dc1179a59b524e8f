import { memo, type MouseEvent } from 'react';
import { atTime } from './timeScale';
import { RULER_HEIGHT, rulerTicks } from './timelineModel';

/** The time scale over the rows; clicking it moves the playhead there. */
export const Ruler = memo(function Ruler({ length, zoom, onSeek }: { length: number; zoom: number; onSeek: (e: MouseEvent) => void }) {
  return (
    <div
      data-testid="ruler"
      onClick={onSeek}
      className="absolute inset-x-0 top-0 cursor-pointer border-b border-line"
      style={{ height: RULER_HEIGHT }}
    >
      {rulerTicks(length, zoom).map(({ at, label }) => (
        <span
          key={at}
          className="absolute top-0 h-full border-l border-line pl-1 font-mono text-[10px] leading-[22px] text-t4"
          style={{ left: atTime(at) }}
        >
          {label}
        </span>
      ))}
    </div>
  );
});

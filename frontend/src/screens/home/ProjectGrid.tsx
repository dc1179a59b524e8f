import { useRef, type RefObject } from 'react';
import type { Project } from '../../bridge/api/project';
import { useT } from '../../i18n/useT';
import { useListVirtualizer } from '../shared/useListVirtualizer';
import { ProjectCard } from './ProjectCard';
import { CARD_HEIGHT, columnCount, GRID_GAP, gridRows } from '../shared/gridModel';
import { useElementWidth } from '../shared/useElementWidth';

export interface ProjectGridProps {
  projects: readonly Project[];
  onOpen: (projectId: string) => void;
  onNew: () => void;
  /** The pane the grid scrolls in. */
  scrollRef: RefObject<HTMLElement | null>;
}

/**
 * The cards in columns of at least 300 px, then the tile that starts a new project. Only the
 * rows on screen (and two either side) are drawn, so hundreds of projects open as fast as ten.
 */
export function ProjectGrid({ projects, onOpen, onNew, scrollRef }: ProjectGridProps) {
  const t = useT();
  const gridRef = useRef<HTMLDivElement>(null);
  const columns = columnCount(useElementWidth(gridRef));
  const rows = gridRows([...projects, null], columns);
  const { virtualizer, offset, style } = useListVirtualizer(gridRef, {
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => CARD_HEIGHT + GRID_GAP,
    overscan: 2,
    trailingGap: GRID_GAP,
  });

  return (
    <div ref={gridRef} className="mt-6" style={style}>
      {virtualizer.getVirtualItems().map((row) => (
        <ul
          key={row.key}
          className="absolute inset-x-0 grid"
          style={{ top: row.start - offset, gap: GRID_GAP, gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
        >
          {rows[row.index].map((project) =>
            project ? (
              <ProjectCard key={project.id} project={project} onOpen={onOpen} />
            ) : (
              <li key="new" style={{ height: CARD_HEIGHT }}>
                <button
                  type="button"
                  onClick={onNew}
                  className="flex h-full w-full items-center justify-center rounded-xl border border-dashed border-line-btn text-[14px] text-t3 transition-colors hover:border-accent hover:text-accent"
                >
                  {t('projects.newProject')}
                </button>
              </li>
            ),
          )}
        </ul>
      ))}
    </div>
  );
}

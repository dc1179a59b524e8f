import { NavLink } from 'react-router-dom';
import { useT } from '../../i18n/useT';

export interface ProjectSection {
  /** "01" to "06", shown before the label. */
  no: string;
  navKey: string;
  /** Relative to the project's route; empty for the index route. */
  path: string;
}

export interface SectionNavProps {
  projectId: string;
  sections: readonly ProjectSection[];
  /** Running tasks: a pulsing count on the tasks link while above 0. */
  activeTasks: number;
}

/** The numbered links to a project's sections; the workbench is active on its exact route only. */
export function SectionNav({ projectId, sections, activeTasks }: SectionNavProps) {
  const t = useT();
  return (
    <nav className="flex flex-col gap-0.5">
      {sections.map(({ no, navKey, path }) => (
        <NavLink
          key={navKey}
          to={path ? `/p/${projectId}/${path}` : `/p/${projectId}`}
          end={!path}
          className={({ isActive }) =>
            `group flex items-center gap-2.5 rounded-lg px-2.5 py-2 text-[13px] transition-colors ${
              isActive ? 'active bg-navsel text-t1' : 'text-t2 hover:bg-navsel/60 hover:text-t1'
            }`
          }
        >
          <span className="font-mono text-[11px] text-t4 group-[.active]:text-accent">{no}</span>
          <span className="min-w-0 flex-1 truncate">{t(navKey)}</span>
          {navKey === 'nav.tasks' && activeTasks > 0 && (
            <span className="vm-pulse rounded-full bg-accent px-1.5 font-mono text-[10px] leading-4 font-bold text-on-accent">
              {activeTasks}
            </span>
          )}
        </NavLink>
      ))}
    </nav>
  );
}

import { NavLink, Outlet, useNavigate, useParams } from 'react-router-dom';
import { useProject } from '../../bridge/hooks';
import { useTaskListener } from '../../bridge/taskListener';
import { useT } from '../../i18n/useT';
import { PageTitleBar } from '../shared/PageTitleBar';

export interface ProjectSection {
  /** "01" to "06", shown before the label. */
  no: string;
  navKey: string;
  /** Relative to the project's route; empty for the index route. */
  path: string;
}

/** Route "/p/:projectId": the frame of every project section, with the task listener. */
export default function ProjectLayout({ sections }: { sections: readonly ProjectSection[] }) {
  const t = useT();
  const navigate = useNavigate();
  const { projectId = '' } = useParams();
  const project = useProject(projectId);
  useTaskListener();
  const title = project.data?.title;

  return (
    <div className="flex h-full flex-col">
      <PageTitleBar crumb={title ?? ''} />
      <div className="flex min-h-0 flex-1">
        <aside className="flex w-[212px] shrink-0 flex-col gap-1 bg-side p-3">
          <button
            type="button"
            title={t('nav.backToProjects')}
            onClick={() => navigate('/')}
            className="mb-2 truncate rounded-lg px-2 py-2 text-left font-bold hover:bg-navsel"
          >
            ‹ {title ?? '…'}
          </button>
          {sections.map(({ no, navKey, path }) => (
            <NavLink
              key={navKey}
              to={path ? `/p/${projectId}/${path}` : `/p/${projectId}`}
              end={!path}
              className={({ isActive }) =>
                `group flex items-center gap-2 rounded-lg px-2 py-2 text-[13px] ${isActive ? 'active bg-navsel text-t1' : 'text-t2 hover:bg-navsel'}`
              }
            >
              <span className="font-mono text-[11px] text-t4 group-[.active]:text-accent">{no}</span>
              {t(navKey)}
            </NavLink>
          ))}
        </aside>
        <main className="min-w-0 flex-1 overflow-y-auto">
          <Outlet />
        </main>
      </div>
    </div>
  );
}

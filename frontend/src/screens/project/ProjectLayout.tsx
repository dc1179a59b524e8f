import { useQuery } from '@tanstack/react-query';
import { NavLink, Outlet, useNavigate, useParams } from 'react-router-dom';
import { projectApi } from '../../bridge/api';
import { useTaskListener } from '../../bridge/taskListener';
import { useT } from '../../i18n/useT';
import { TitleBar } from '../../shell/TitleBar';
import { Toaster } from '../../shell/Toaster';

const sections = [
  ['01', 'workbench', ''],
  ['02', 'assets', 'assets'],
  ['03', 'episodes', 'episodes'],
  ['04', 'shots', 'shots'],
  ['05', 'editor', 'editor'],
  ['06', 'tasks', 'tasks'],
] as const;

/** Route "/p/:projectId": the frame of every project section, with the task listener. */
export default function ProjectLayout() {
  const t = useT();
  const navigate = useNavigate();
  const { projectId = '' } = useParams();
  const project = useQuery({ queryKey: ['project', projectId], queryFn: () => projectApi.projectGet(projectId) });
  useTaskListener();
  const title = project.data?.title;

  return (
    <div className="flex h-full flex-col">
      <TitleBar crumb={title ?? ''} />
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
          {sections.map(([no, key, path]) => (
            <NavLink
              key={key}
              to={path ? `/p/${projectId}/${path}` : `/p/${projectId}`}
              end={!path}
              className={({ isActive }) =>
                `group flex items-center gap-2 rounded-lg px-2 py-2 text-[13px] ${isActive ? 'active bg-navsel text-t1' : 'text-t2 hover:bg-navsel'}`
              }
            >
              <span className="font-mono text-[11px] text-t4 group-[.active]:text-accent">{no}</span>
              {t(`nav.${key}`)}
            </NavLink>
          ))}
        </aside>
        <main className="min-w-0 flex-1 overflow-y-auto">
          <Outlet />
        </main>
      </div>
      <Toaster />
    </div>
  );
}

import { Outlet, useNavigate, useParams } from 'react-router-dom';
import { useProject, useTaskStats } from '../../bridge/hooks';
import { useTaskListener } from '../../bridge/taskListener';
import { useT } from '../../i18n/useT';
import { PageTitleBar } from '../shared/PageTitleBar';
import { SectionNav, type ProjectSection } from './SectionNav';
import { SidebarFooter } from './SidebarFooter';

export type { ProjectSection } from './SectionNav';

/**
 * Route "/p/:projectId": the frame of every project section. It stays mounted while the user
 * moves between sections, and so does the task listener it holds.
 */
export default function ProjectLayout({ sections }: { sections: readonly ProjectSection[] }) {
  const t = useT();
  const navigate = useNavigate();
  const { projectId = '' } = useParams();
  const project = useProject(projectId);
  const stats = useTaskStats();
  useTaskListener();
  const title = project.data?.title;

  return (
    <div className="flex h-full flex-col">
      <PageTitleBar crumb={title ?? ''} />
      <div className="flex min-h-0 flex-1">
        <aside className="flex w-[212px] shrink-0 flex-col gap-3 overflow-y-auto bg-side p-3">
          <button
            type="button"
            title={t('nav.backToProjects')}
            onClick={() => navigate('/')}
            className="rounded-lg px-2 py-2 text-left font-bold hover:bg-navsel"
          >
            <span className="line-clamp-2 [overflow-wrap:anywhere]">‹ {title ?? '…'}</span>
          </button>
          <SectionNav projectId={projectId} sections={sections} activeTasks={stats.data?.active ?? 0} />
          <SidebarFooter stylePrompt={project.data?.style_prompt ?? ''} onAccount={() => navigate('/settings')} />
        </aside>
        <main className="min-w-0 flex-1 overflow-y-auto">
          <Outlet />
        </main>
      </div>
    </div>
  );
}

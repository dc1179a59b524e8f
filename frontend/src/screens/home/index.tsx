import { useRef } from 'react';
import { useNavigate } from 'react-router-dom';
import { useProjects } from '../../bridge/hooks';
import { useT } from '../../i18n/useT';
import { PageTitleBar } from '../shared/PageTitleBar';
import { HomeHeader } from './HomeHeader';
import { NewProjectDialog } from './NewProjectDialog';
import { ProjectGrid } from './ProjectGrid';
import { useNewProject } from './useNewProject';
import { useImportPackage } from './usePackages';

/** Route "/": the user's productions, the package import and the new-project dialog. */
export default function HomePage() {
  const t = useT();
  const navigate = useNavigate();
  const projects = useProjects();
  const importing = useImportPackage();
  const newProject = useNewProject();
  const pane = useRef<HTMLDivElement>(null);

  return (
    <div className="flex h-full flex-col">
      <PageTitleBar crumb={t('projects.title')} />
      <div ref={pane} className="vm-slide relative flex-1 overflow-y-auto px-8 py-6">
        <HomeHeader onSettings={() => navigate('/settings')} onImport={() => void importing.run()} importing={importing.pending} />
        {projects.data ? (
          <ProjectGrid projects={projects.data} onOpen={(id) => navigate(`/p/${id}`)} onNew={newProject.show} scrollRef={pane} />
        ) : (
          // A list that could not be read is not an empty one: no grid, not even the new-project tile.
          <p data-unread-list className="mt-6 text-[13px] text-t3">
            {t('common.loading')}
          </p>
        )}
        <NewProjectDialog dialog={newProject} />
      </div>
    </div>
  );
}

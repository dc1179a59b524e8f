import type { Project } from '../../bridge/api/project';
import { useT } from '../../i18n/useT';
import { ProjectCard } from './ProjectCard';

export interface ProjectGridProps {
  projects: readonly Project[];
  onOpen: (projectId: string) => void;
  onNew: () => void;
}

/** The cards in columns of at least 300 px, then the tile that starts a new project. */
export function ProjectGrid({ projects, onOpen, onNew }: ProjectGridProps) {
  const t = useT();
  return (
    <ul className="mt-6 grid gap-4" style={{ gridTemplateColumns: 'repeat(auto-fill, minmax(300px, 1fr))' }}>
      {projects.map((project) => (
        <ProjectCard key={project.id} project={project} onOpen={onOpen} />
      ))}
      <li>
        <button
          type="button"
          onClick={onNew}
          className="flex h-full min-h-[260px] w-full items-center justify-center rounded-xl border border-dashed border-line-btn text-[14px] text-t3 transition-colors hover:border-accent hover:text-accent"
        >
          {t('projects.newProject')}
        </button>
      </li>
    </ul>
  );
}

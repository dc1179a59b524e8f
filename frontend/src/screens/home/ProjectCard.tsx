import { PackageOpen } from 'lucide-react';
import type { Project } from '../../bridge/api/project';
import { useT } from '../../i18n/useT';
import { Badge, IconButton } from '../../ui';
import { CardCover } from './CardCover';
import { CARD_HEIGHT } from '../shared/gridModel';
import { coverGradient, coverTag } from './homeModel';
import { useExportPackage } from './usePackages';
import { boundedText } from '../../lib/boundedText';

export interface ProjectCardProps {
  project: Project;
  onOpen: (projectId: string) => void;
}

/** One production: a click opens it. The gradient stays behind the cover whatever becomes of it. */
export function ProjectCard({ project, onOpen }: ProjectCardProps) {
  const t = useT();
  const exporting = useExportPackage();
  const tag = coverTag(project);

  return (
    <li className="group relative" style={{ height: CARD_HEIGHT }}>
      <button
        type="button"
        onClick={() => onOpen(project.id)}
        className="flex h-full w-full flex-col overflow-hidden rounded-xl border border-line bg-card text-left transition-colors hover:border-line-btn"
      >
        <div className="relative h-[150px] w-full shrink-0 overflow-hidden" style={{ background: coverGradient(project.id) }}>
          <CardCover project={project} />
          <div className="absolute top-3 right-12 left-3 flex">
            <span title={tag} className="truncate rounded bg-black/55 px-1.5 py-0.5 font-mono text-[10.5px] text-white/90">
              {tag}
            </span>
          </div>
          <h3 className="absolute right-3 bottom-3 left-3 line-clamp-2 text-[22px] leading-tight font-bold [overflow-wrap:anywhere] text-white">
            {boundedText(project.title)}
          </h3>
        </div>
        <div className="flex flex-1 flex-col gap-3 p-4">
          <p className="line-clamp-2 min-h-[2lh] text-[12.5px] leading-relaxed [overflow-wrap:anywhere] text-t3">
            {boundedText(project.logline) || '—'}
          </p>
          <div className="mt-auto flex items-center justify-between gap-2 text-[11.5px] text-t4">
            <span className="truncate">
              {t('projects.episodes', { values: { count: project.episode_count } })} ·{' '}
              {t('projects.assets', { values: { count: project.asset_count } })}
            </span>
            {project.archived ? <Badge>{t('projects.archived')}</Badge> : <Badge color="ok">{t('projects.active')}</Badge>}
          </div>
        </div>
      </button>
      <IconButton
        label={t('pkg.export')}
        disabled={exporting.pending}
        onClick={() => void exporting.run(project)}
        className="absolute top-2 right-2 flex h-8 w-8 items-center justify-center rounded-full bg-black/45 text-t1 opacity-0 transition-opacity group-hover:opacity-100 hover:bg-black/70 focus-visible:opacity-100 disabled:cursor-not-allowed disabled:opacity-45"
      >
        <PackageOpen size={15} aria-hidden />
      </IconButton>
    </li>
  );
}

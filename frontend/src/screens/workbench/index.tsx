import { useState } from 'react';
import { ArrowRight } from 'lucide-react';
import { Link, useParams } from 'react-router-dom';
import { useAssets, useEpisodes, useProject, useTaskStats } from '../../bridge/hooks';
import { useT } from '../../i18n/useT';
import { CreationWizard } from '../shared/assets/wizard/CreationWizard';
import type { CreatableKind } from '../shared/assets/wizard/wizardModel';
import { CountTiles } from './CountTiles';
import { QuickActions } from './QuickActions';
import { workbenchCounts } from './workbenchModel';
import { boundedText } from '../../lib/boundedText';

/** Route "/p/:projectId" (index): the project's header, its counts and the quick actions. */
export default function WorkbenchPage() {
  const t = useT();
  const { projectId = '' } = useParams();
  const project = useProject(projectId).data;
  const assets = useAssets(projectId).data;
  const episodes = useEpisodes(projectId).data;
  const active = useTaskStats().data?.active ?? 0;
  const [wizardKind, setWizardKind] = useState<CreatableKind | null>(null);

  return (
    <div className="vm-slide mx-auto max-w-[1100px] p-8">
      <div className="text-[12px] font-medium text-accent">{t('workbench.title')}</div>
      <h1 className="mt-1 text-[26px] font-bold [overflow-wrap:anywhere]">{project ? boundedText(project.title) : '…'}</h1>
      <div className="mt-2 flex min-w-0 items-center gap-2 text-[12.5px] text-t3">
        {project?.genre && (
          <span title={project.genre} className="max-w-[40%] shrink-0 truncate rounded-md bg-navsel px-2 py-0.5 text-[11px] text-t2">
            {project.genre}
          </span>
        )}
        {project?.logline && <span className="truncate">{boundedText(project.logline)}</span>}
      </div>

      <CountTiles counts={workbenchCounts(assets, episodes)} activeTasks={active} />
      <QuickActions projectId={projectId} onCreateAsset={setWizardKind} />

      <Link to={`/p/${projectId}/assets`} className="mt-8 inline-flex items-center gap-1.5 text-[13px] text-t3 hover:text-accent">
        {t('workbench.gotoAssets')}
        <ArrowRight size={14} aria-hidden />
      </Link>

      {wizardKind && (
        <CreationWizard projectId={projectId} kind={wizardKind} onClose={() => setWizardKind(null)} onCreated={() => setWizardKind(null)} />
      )}
    </div>
  );
}

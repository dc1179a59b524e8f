import type { ReactNode } from 'react';
import { ArrowRight, Clapperboard, Box, Mountain, UserRound } from 'lucide-react';
import { useNavigate } from 'react-router-dom';
import { episodeApi } from '../../bridge/api/episode';
import { queryKeys } from '../../bridge/queryKeys';
import { useCommand } from '../../bridge/useCommand';
import { useT } from '../../i18n/useT';
import { Spinner } from '../../ui';
import type { CreatableKind } from '../shared/assets/wizard/wizardModel';

const kinds: { kind: CreatableKind; icon: ReactNode; color: string; tint: string }[] = [
  { kind: 'character', icon: <UserRound size={18} />, color: '#e8a33d', tint: 'rgba(232,163,61,0.12)' },
  { kind: 'scene', icon: <Mountain size={18} />, color: '#4d9bf5', tint: 'rgba(77,155,245,0.12)' },
  { kind: 'prop', icon: <Box size={18} />, color: '#9b7ef0', tint: 'rgba(155,126,240,0.12)' },
];

interface TileProps {
  icon: ReactNode;
  color: string;
  tint: string;
  label: string;
  hint: string;
  onClick: () => void;
  disabled?: boolean;
}

function ActionTile({ icon, color, tint, label, hint, onClick, disabled }: TileProps) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      className="group rounded-xl border border-line bg-card p-4 text-left transition-colors hover:border-line-btn disabled:opacity-45"
    >
      <span className="flex h-9 w-9 items-center justify-center rounded-lg" style={{ color, background: tint }}>
        {icon}
      </span>
      <span className="mt-3 flex items-center gap-1 text-[14px] font-semibold">
        {label}
        <ArrowRight size={14} aria-hidden className="text-t4 group-hover:text-t1" />
      </span>
      <span className="mt-1 block text-[11.5px] text-t3">{hint}</span>
    </button>
  );
}

/** Create a character, scene or prop through the wizard, or a new episode straight onto the shot board. */
export function QuickActions({ projectId, onCreateAsset }: { projectId: string; onCreateAsset: (kind: CreatableKind) => void }) {
  const t = useT();
  const navigate = useNavigate();
  const newEpisode = useCommand(() => episodeApi.episodeCreate(projectId), {
    invalidate: [queryKeys.episodes(projectId)],
    singleFlight: true,
    onSuccess: (episode) => navigate(`/p/${projectId}/shots?ep=${encodeURIComponent(episode.id)}`),
  });
  return (
    <>
      <h2 className="mt-8 text-[15px] font-bold">{t('workbench.quickActions')}</h2>
      <div className="mt-3 grid grid-cols-2 gap-3 lg:grid-cols-4">
        {kinds.map(({ kind, icon, color, tint }) => (
          <ActionTile
            key={kind}
            icon={icon}
            color={color}
            tint={tint}
            label={t('workbench.create', { values: { kind: t(`assets.kindOne.${kind}`) } })}
            hint={t(`workbench.hint.${kind}`)}
            onClick={() => onCreateAsset(kind)}
          />
        ))}
        <ActionTile
          icon={newEpisode.pending ? <Spinner size={18} /> : <Clapperboard size={18} />}
          color="#4ade80"
          tint="rgba(74,222,128,0.12)"
          label={t('workbench.create', { values: { kind: t('nav.episodes') } })}
          hint={t('workbench.hint.episode')}
          onClick={() => void newEpisode.run()}
          disabled={newEpisode.pending}
        />
      </div>
    </>
  );
}

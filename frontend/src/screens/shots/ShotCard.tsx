import { memo } from 'react';
import { Trash2 } from 'lucide-react';
import type { ShotDTO } from '../../bridge/api/shot';
import { useT } from '../../i18n/useT';
import { Badge, IconButton } from '../../ui';
import { productionCode } from '../shared/productionCode';
import { SHOT_STATUS_COLOUR, shotStatus } from './shotBoardModel';
import { boundedText } from '../../lib/boundedText';

const CHIP_COLOUR: Record<string, string> = {
  character: 'text-accent bg-accent/10',
  scene: 'text-info bg-info/10',
  prop: 'text-prop bg-prop/10',
};

interface ShotCardProps {
  shot: ShotDTO;
  selected: boolean;
  onSelect: (shotId: string) => void;
  onDelete: (shot: ShotDTO) => void;
}

/** One shot in the list: code, length, scene, status, action and picked assets. */
export const ShotCard = memo(function ShotCard({ shot, selected, onSelect, onDelete }: ShotCardProps) {
  const t = useT();
  const status = shotStatus(shot);
  return (
    <div
      role="button"
      tabIndex={0}
      data-shot-card={shot.id}
      data-status={status}
      aria-pressed={selected}
      onClick={() => onSelect(shot.id)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') onSelect(shot.id);
      }}
      className={`group relative cursor-pointer rounded-lg border bg-card p-3 ${selected ? 'border-accent' : 'border-line hover:border-line-btn'}`}
    >
      <div className="flex items-center gap-2 text-[12px]">
        <span className="font-mono font-bold text-accent">{productionCode('C', shot.shot_no)}</span>
        <span className="text-t3">
          {shot.duration_s}s · {productionCode('S', shot.scene_no)}
        </span>
        <span className="ml-auto">
          <Badge color={SHOT_STATUS_COLOUR[status]}>{t(`shots.statuses.${status}`)}</Badge>
        </span>
      </div>
      <p className="mt-1.5 line-clamp-2 text-[12px] leading-[1.4] [overflow-wrap:anywhere] text-t2" title={shot.action_prompt || undefined}>
        {boundedText(shot.action_prompt) || '—'}
      </p>
      {shot.assets.length > 0 && (
        <div className="mt-2 flex flex-wrap gap-1">
          {shot.assets.map((entry) => (
            <span
              key={entry.asset_id}
              title={entry.name}
              className={`max-w-full truncate rounded px-1.5 py-0.5 text-[10.5px] ${CHIP_COLOUR[entry.kind] ?? 'bg-t3/10 text-t3'}`}
            >
              {entry.name}
            </span>
          ))}
        </div>
      )}
      <IconButton
        label={t('shots.delete')}
        onClick={(e) => {
          e.stopPropagation();
          onDelete(shot);
        }}
        className="absolute right-2 bottom-2 rounded p-1 text-t4 opacity-0 group-focus-within:opacity-100 group-hover:opacity-100 hover:text-err focus-visible:opacity-100"
      >
        <Trash2 size={13} aria-hidden />
      </IconButton>
    </div>
  );
});

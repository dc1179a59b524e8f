import { Check } from 'lucide-react';
import type { Asset } from '../../../bridge/api/asset';
import { mediaSrc } from '../../../bridge/media';
import { useT } from '../../../i18n/useT';
import { MediaThumb } from '../../../ui';
import { displayImage } from '../../shared/assets/assetModel';

const PANELS = [
  { kind: 'character', labelKey: 'shots.cast', colour: 'text-accent', single: false },
  { kind: 'scene', labelKey: 'shots.set', colour: 'text-info', single: true },
  { kind: 'prop', labelKey: 'shots.props', colour: 'text-prop', single: false },
] as const;

interface AssetPickerProps {
  assets: readonly Asset[];
  pickedIds: readonly string[];
  mentionMode: boolean;
  mediaReady: boolean;
  onTap: (asset: Asset, single: boolean) => void;
}

/** The project's characters, scenes and props as tiles; a tile is lit while the shot uses it. */
export function AssetPicker({ assets, pickedIds, mentionMode, mediaReady, onTap }: AssetPickerProps) {
  const t = useT();
  return (
    <div className="flex flex-col gap-3">
      {PANELS.map(({ kind, labelKey, colour, single }) => {
        const ofKind = assets.filter((asset) => asset.kind === kind);
        if (ofKind.length === 0) return null;
        return (
          <div key={kind} data-asset-panel={kind}>
            <div className={`mb-1.5 text-[11px] font-bold tracking-wide ${colour}`}>{t(labelKey)}</div>
            <div className="flex flex-wrap gap-2">
              {ofKind.map((asset) => {
                const picked = pickedIds.includes(asset.id);
                const tip = mentionMode ? t(picked ? 'shots.tapToRemove' : 'shots.tapToMention') : picked ? t('shots.inShot') : asset.name;
                const image = mediaReady ? displayImage(asset) : undefined;
                const initials = <span className="text-[13px] font-bold text-t2">{asset.name.slice(0, 3)}</span>;
                return (
                  <button
                    key={asset.id}
                    type="button"
                    data-asset-tile={asset.id}
                    aria-pressed={picked}
                    title={tip}
                    // The action field keeps the focus, so a tap in mention mode knows where to insert.
                    onMouseDown={(e) => e.preventDefault()}
                    onClick={() => onTap(asset, single)}
                    className={`relative flex h-[76px] w-[76px] items-center justify-center overflow-hidden rounded-lg border-2 bg-card-deep ${picked ? 'border-accent' : 'border-line opacity-45 grayscale hover:opacity-70'}`}
                  >
                    {image ? <MediaThumb src={mediaSrc(image)} alt={asset.name} fallback={initials} className="h-full w-full" /> : initials}
                    <span className="absolute inset-x-0 bottom-0 truncate bg-black/70 px-1 text-[10px] text-t1">{asset.name}</span>
                    {picked && (
                      <span className="absolute top-1 right-1 rounded-full bg-accent p-0.5 text-on-accent">
                        <Check size={9} aria-hidden />
                      </span>
                    )}
                  </button>
                );
              })}
            </div>
          </div>
        );
      })}
    </div>
  );
}

import type { Asset } from '../../bridge/api/asset';
import { mediaSrc, parseRefImages } from '../../bridge/media';
import { useT } from '../../i18n/useT';
import { Badge, MediaThumb } from '../../ui';
import { cardGradient, displayImage, KIND_BADGE, parseExtra, shownAge } from '../shared/assets/assetModel';
import { boundedText } from '../../lib/boundedText';

/** One asset in the grid: its picture (or reference count), version, names, description and use. */
export function AssetCard({ asset, mediaReady, onOpen }: { asset: Asset; mediaReady: boolean; onOpen: () => void }) {
  const t = useT();
  const image = displayImage(asset);
  const refs = parseRefImages(asset.ref_images).length;
  const age = shownAge(parseExtra(asset.extra));
  const placeholder = (
    <span className="text-[12px] text-t3">{refs > 0 ? t('assets.refs', { values: { count: refs } }) : t('assets.upload')}</span>
  );
  return (
    <button
      type="button"
      data-asset-card={asset.id}
      onClick={onOpen}
      className="overflow-hidden rounded-xl border border-line bg-card text-left hover:border-line-btn"
    >
      <div className="relative flex aspect-square items-center justify-center" style={{ background: cardGradient(asset.id) }}>
        {mediaReady && image ? (
          <MediaThumb src={mediaSrc(image)} alt={asset.name} fallback={placeholder} className="h-full w-full" />
        ) : (
          placeholder
        )}
        <span className="absolute top-2 right-2 rounded-full bg-black/60 px-2 py-0.5 font-mono text-[10.5px] text-t2">
          v{asset.head_version}
        </span>
      </div>
      <div className="p-3">
        <div className="flex items-baseline gap-2">
          <span className="min-w-0 truncate text-[13.5px] font-bold">{boundedText(asset.name)}</span>
          {age !== undefined && <span className="shrink-0 text-[11px] text-t3">{t('assets.ageYears', { values: { age } })}</span>}
          {/* The English name only takes the room the primary name leaves. */}
          {asset.name_en && (
            <span className="min-w-0 flex-1 basis-0 truncate text-right font-mono text-[10.5px] text-t4">{asset.name_en}</span>
          )}
        </div>
        <p className="mt-1 line-clamp-2 min-h-[2.6em] text-[11.5px] leading-[1.3] text-t3">{boundedText(asset.desc_prompt)}</p>
        <div className="mt-2 flex items-center justify-between">
          <Badge color={KIND_BADGE[asset.kind] ?? 'gray'}>{t(`assets.kindOne.${asset.kind}`, { default: asset.kind })}</Badge>
          <span className="text-[10.5px] text-t4">{t('assets.refBy', { values: { count: asset.ref_count } })}</span>
        </div>
      </div>
    </button>
  );
}

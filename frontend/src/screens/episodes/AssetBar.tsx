import { memo } from 'react';
import type { Asset } from '../../bridge/api/asset';
import { useT } from '../../i18n/useT';
import { assetBarRows } from './episodeModel';

/**
 * The project's characters, scenes and props, each a button that inserts its name into the
 * script. Kept out of the editor's re-render on every keystroke.
 */
export const AssetBar = memo(function AssetBar({ assets, onInsert }: { assets: readonly Asset[]; onInsert: (name: string) => void }) {
  const t = useT();
  return (
    <div data-asset-bar className="flex flex-col gap-1.5 rounded-lg border border-line bg-card-deep px-3 py-2">
      {assetBarRows(assets).map(({ kind, assets: row }) => (
        <div key={kind} role="group" aria-label={t(`assets.kinds.${kind}`)} className="flex items-center gap-2 text-[12px]">
          <span className="w-20 shrink-0 text-t4">{t(`assets.kinds.${kind}`)}</span>
          <div className="flex min-w-0 flex-wrap gap-1.5">
            {row.length === 0 ? (
              <span className="text-t4">—</span>
            ) : (
              row.map((asset) => (
                <button
                  key={asset.id}
                  type="button"
                  title={`${asset.name} · ${t('episodes.insertAsset')}`}
                  onClick={() => onInsert(asset.name)}
                  className="max-w-full truncate rounded-md border border-line-btn px-2 py-0.5 text-t2 hover:border-accent hover:text-accent"
                >
                  {asset.name}
                </button>
              ))
            )}
          </div>
        </div>
      ))}
    </div>
  );
});

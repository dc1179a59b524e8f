import { Plus } from 'lucide-react';
import { useT } from '../../../../i18n/useT';
import { MAX_REF_IMAGES } from './refModel';

export interface AddImageTileProps {
  /** How many reference images there are: at the limit the tile is gone. */
  count: number;
  onAdd: () => void;
  /** In the asset editor's narrow panel. */
  small?: boolean;
}

/** The tile after an asset's reference images that adds one more. */
export function AddImageTile({ count, onAdd, small }: AddImageTileProps) {
  const t = useT();
  if (count >= MAX_REF_IMAGES) return null;
  return (
    <button
      type="button"
      data-add-image
      onClick={onAdd}
      className={`flex aspect-square flex-col items-center justify-center gap-0.5 border border-dashed border-line-btn text-t3 hover:border-t4 hover:text-t1 ${small ? 'rounded-md text-[10.5px]' : 'rounded-lg text-[11px]'}`}
    >
      <Plus size={small ? 14 : 16} aria-hidden />
      {t('assets.addImage')}
    </button>
  );
}

import { t } from '../../../../i18n/useT';
import { IMAGE_EXTENSIONS, type ImageRejection } from '../../../../lib/imageCheck';

export interface CropRatio {
  label: string;
  /** The table key of what the choice shows, when that is a word rather than the ratio itself. */
  textKey?: string;
  /** Width over height; none for the free frame, which then keeps the crop widget's 4:3. */
  value?: number;
}

export const CROP_RATIOS: readonly CropRatio[] = [
  { label: '自由', textKey: 'imgedit.freeRatio' },
  { label: '1:1', value: 1 },
  { label: '3:4', value: 0.75 },
  { label: '9:16', value: 0.5625 },
  { label: '16:9', value: 16 / 9 },
];

export const INITIAL_RATIO = '1:1';
export const FREE_FRAME_RATIO = 4 / 3;

export const ratioValue = (label: string) => CROP_RATIOS.find((ratio) => ratio.label === label)?.value ?? FREE_FRAME_RATIO;

/** The open-file dialog's filter for pictures, named in the language of the moment it opens. */
export const imageFilter = () => ({ name: t('imgedit.imageFiles'), extensions: [...IMAGE_EXTENSIONS] });

/** The toast for a refused picture. */
export const rejectionKey = (rejection: ImageRejection) => (rejection === 'tooLarge' ? 'imgedit.tooLarge' : 'imgedit.badImage');

/** The name an upload goes under: the bytes are PNG either way. */
export const uploadName = (isCutout: boolean) => (isCutout ? 'cutout.png' : 'image.png');

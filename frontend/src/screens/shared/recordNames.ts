import type { Asset } from '../../bridge/api/asset';
import type { Episode } from '../../bridge/api/episode';
import type { ShotDTO } from '../../bridge/api/shot';
import { t } from '../../i18n/useT';
import { productionCode } from './productionCode';

// How a question about a text names the record it belongs to, as the director knows it on screen.

export const shotRecord = (shot: Pick<ShotDTO, 'shot_no'>): string =>
  t('textChoice.records.shot', { values: { code: productionCode('C', shot.shot_no) } });

export const episodeRecord = ({ no, title }: Pick<Episode, 'no' | 'title'>): string =>
  title ? t('textChoice.records.episode', { values: { no, title } }) : t('textChoice.records.untitledEpisode', { values: { no } });

export const assetRecord = ({ kind, name }: Pick<Asset, 'kind' | 'name'>): string =>
  t('textChoice.records.asset', { values: { kind: t(`assets.kindOne.${kind}`, { default: kind }), name } });

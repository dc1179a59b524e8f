import { useT, useTList } from '../../i18n/useT';
import { TipsLine } from '../../ui';

/** The rotating tips shown while images generate; the full form says that generation runs. */
export function GenerationTips({ full = false }: { full?: boolean }) {
  const t = useT();
  const tips = useTList('gen.tips');
  return <TipsLine tips={tips} full={full} busyText={t('gen.generatingLong')} />;
}

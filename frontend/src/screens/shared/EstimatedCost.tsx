import type { EstimateOptions } from '../../bridge/api/auth';
import { useEstimate } from '../../bridge/hooks';
import { useT } from '../../i18n/useT';
import { CostBadge } from '../../ui';

export interface EstimatedCostProps {
  /** An estimate kind: "image", "video", "tts", "voice_clone", ... */
  kind: string;
  params?: EstimateOptions;
  className?: string;
}

/** The cost badge of a job; nothing while the estimate loads or when it fails. */
export function EstimatedCost({ kind, params, className }: EstimatedCostProps) {
  const t = useT();
  const { data } = useEstimate(kind, params);
  if (!data) return null;
  const insufficientTitle = data.sufficient === false ? t('gen.insufficientBalance', { values: { balance: data.balance } }) : undefined;
  return <CostBadge credits={data.credits} insufficientTitle={insufficientTitle} className={className} />;
}

import type { DamagedRow } from '../../bridge/api/listRow';
import { errorMessage } from '../../bridge/errorMessage';
import { CommandRejection } from '../../bridge/transport';
import { useT } from '../../i18n/useT';
import { DamagedRowBox } from '../../ui';

/** A damaged row of a list shown in its place with its code's text; the other rows stay usable. */
export function DamagedRowNotice({ row, className }: { row: DamagedRow; className?: string }) {
  const t = useT();
  const reason = errorMessage(new CommandRejection(row.damaged.code, row.damaged.detail));
  return <DamagedRowBox id={row.id} text={t('common.unreadableRow', { values: { reason } })} className={className} />;
}

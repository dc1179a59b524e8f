import { useCallback, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { queryKeys } from '../../../bridge/queryKeys';
import { useT } from '../../../i18n/useT';
import { showToast } from '../../../stores/toast';
import { CreditPacks } from './CreditPacks';
import type { Period } from './billingModel';
import { OrdersList } from './OrdersList';
import { PayDialog } from './PayDialog';
import { usePayments } from './usePayments';
import { UsageChart } from './UsageChart';

/** Usage, credit packs, orders and the payment dialog at the end of the signed-in account card. */
export function BillingBlock() {
  const t = useT();
  const client = useQueryClient();
  const [period, setPeriod] = useState<Period>('month');
  const { payment, close, buy, payAgain, starting } = usePayments();

  const paid = useCallback(() => {
    close();
    showToast(t('billing.paid'), 'success');
    void client.invalidateQueries({ queryKey: queryKeys.authStatus() });
    void client.invalidateQueries({ queryKey: queryKeys.orders() });
  }, [client, close, t]);

  return (
    <div className="mt-5 flex flex-col gap-5 border-t border-line pt-5">
      <UsageChart period={period} onPeriod={setPeriod} />
      <div>
        <h3 className="text-[13px] font-bold">{t('billing.recharge')}</h3>
        <p className="mt-1 mb-3 text-[11px] text-t4">{t('billing.packHint')}</p>
        <CreditPacks disabled={starting} onBuy={(pack) => void buy(pack.credits)} />
      </div>
      <OrdersList busy={starting} onPayAgain={(order) => void payAgain(order.order_id)} />
      {payment && <PayDialog key={payment.orderId} payment={payment} onClose={close} onPaid={paid} />}
    </div>
  );
}

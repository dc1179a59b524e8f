import { useCallback, useState } from 'react';
import { billingApi, type OrderPayment } from '../../../bridge/api/billing';
import { useCommand } from '../../../bridge/useCommand';
import { t } from '../../../i18n/useT';
import { showToast } from '../../../stores/toast';
import { PAY_PROVIDER } from './billingModel';
import type { Payment } from './PayDialog';

/**
 * Starting a payment (a new order for a pack, or a pending order paid again) and the one open
 * payment. An answer without a code to scan opens nothing and says so.
 */
export function usePayments() {
  const [payment, setPayment] = useState<Payment | null>(null);
  const open = (answer: OrderPayment, orderId: string | undefined) => {
    const codeUrl = answer?.payment?.code_url;
    if (!codeUrl || !orderId) {
      showToast(t('billing.payUnavailable'), 'error');
      return;
    }
    setPayment({ orderId, codeUrl, amountCents: answer.amount_cents });
  };
  const create = useCommand(billingApi.orderCreateCredits, { onSuccess: (answer) => open(answer, answer?.order_id), singleFlight: true });
  const again = useCommand(billingApi.orderPay, { onSuccess: (answer, orderId) => open(answer, orderId), singleFlight: true });
  const close = useCallback(() => setPayment(null), []);
  return {
    payment,
    close,
    buy: (credits: number) => create.run(credits, PAY_PROVIDER),
    payAgain: (orderId: string) => again.run(orderId),
    starting: create.pending || again.pending,
  };
}

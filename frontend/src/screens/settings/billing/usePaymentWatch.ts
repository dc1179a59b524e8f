import { useEffect, useRef, useState } from 'react';
import { billingApi } from '../../../bridge/api/billing';

export const PAY_POLL_MS = 2000;
/** After this long open the dialog stops asking and says the payment is still pending. */
export const PAY_WAIT_LIMIT_MS = 30 * 60 * 1000;

/**
 * Asks for the order every 2 s until it is paid, then reports it once. Stops when the dialog
 * closes (unmounts) and after the wait limit; answers: whether that limit was reached.
 */
export function usePaymentWatch(orderId: string, onPaid: () => void): boolean {
  const [expired, setExpired] = useState(false);
  const paid = useRef(onPaid);
  useEffect(() => {
    paid.current = onPaid;
  }, [onPaid]);

  useEffect(() => {
    let done = false;
    const poll = setInterval(() => {
      // A failed read is ignored: the next one follows.
      billingApi.orderGet(orderId).then(
        (order) => {
          if (done || order?.status !== 'paid') return;
          stop();
          paid.current();
        },
        () => undefined,
      );
    }, PAY_POLL_MS);
    const limit = setTimeout(() => {
      stop();
      setExpired(true);
    }, PAY_WAIT_LIMIT_MS);
    function stop() {
      done = true;
      clearInterval(poll);
      clearTimeout(limit);
    }
    return stop;
  }, [orderId]);

  return expired;
}

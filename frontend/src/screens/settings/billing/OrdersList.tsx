import { useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { billingApi, type Order } from '../../../bridge/api/billing';
import { queryKeys } from '../../../bridge/queryKeys';
import { useLanguage, useT } from '../../../i18n/useT';
import { Badge, Button, CreditAmount } from '../../../ui';
import { canPayAgain, orderTime, pageCount, pageOf, statusColor, yuan } from './billingModel';

export interface OrdersListProps {
  /** Pays a pending order again; false while a payment is being started. */
  onPayAgain: (order: Order) => void;
  busy: boolean;
}

/** The account's orders, six a page; pending WeChat orders can be paid again. */
export function OrdersList({ onPayAgain, busy }: OrdersListProps) {
  const t = useT();
  const lang = useLanguage();
  const [page, setPage] = useState(0);
  const orders = useQuery({ queryKey: queryKeys.orders(), queryFn: () => billingApi.ordersList(), retry: false }).data?.items ?? [];
  const pages = pageCount(orders.length);
  const shown = Math.min(page, pages - 1);

  return (
    <div data-orders>
      <div className="mb-2 flex items-center justify-between">
        <h3 className="text-[13px] font-bold">{t('billing.orders')}</h3>
        {pages > 1 && (
          <div className="flex items-center gap-2">
            <Button variant="ghost" className="!px-2 !py-0.5" disabled={shown === 0} onClick={() => setPage(shown - 1)}>
              ‹
            </Button>
            <span className="font-mono text-[11px] text-t3">{t('tasks.pageOf', { values: { cur: shown + 1, total: pages } })}</span>
            <Button variant="ghost" className="!px-2 !py-0.5" disabled={shown >= pages - 1} onClick={() => setPage(shown + 1)}>
              ›
            </Button>
          </div>
        )}
      </div>
      {orders.length === 0 ? (
        <p className="py-3 text-center text-[12px] text-t4">{t('billing.noOrders')}</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {pageOf(orders, shown).map((order) => {
            const again = canPayAgain(order);
            const row = (
              <>
                <Badge color={statusColor(order.status)}>{t(`billing.statuses.${order.status}`, { default: order.status })}</Badge>
                <CreditAmount value={order.credits} className="text-[12px]" />
                <span className="font-mono text-[12px] text-t2">{yuan(order.amount_cents)}</span>
                {again && <span className="text-[12px] text-accent">{t('billing.goPay')}</span>}
                <span className="ml-auto font-mono text-[11px] text-t4">{orderTime(order.created_at, lang)}</span>
              </>
            );
            return (
              <li key={order.order_id} data-order={order.order_id}>
                {again ? (
                  <button
                    type="button"
                    disabled={busy}
                    onClick={() => onPayAgain(order)}
                    className="flex w-full items-center gap-3 rounded-md px-2 py-1.5 text-left hover:bg-navsel disabled:opacity-45"
                  >
                    {row}
                  </button>
                ) : (
                  <div className="flex items-center gap-3 px-2 py-1.5">{row}</div>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

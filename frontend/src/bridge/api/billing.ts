import { invokeCommand as call } from '../invoke';

export interface Order {
  order_id: string;
  /** "pending", "paid", "failed", "refunded"; others shown as they are. */
  status: string;
  pay_provider: string;
  credits: number;
  amount_cents: number;
  created_at: string;
}

export interface OrderList {
  items: Order[];
}

/** What paying an order needs: the price and the text of the payment QR code. */
export interface OrderPayment {
  order_id?: string;
  amount_cents: number;
  payment?: { code_url?: string };
}

/** Credit orders. */
export const billingApi = {
  orderCreateCredits: (credits: number, provider = 'wechat') => call<OrderPayment>('order_create_credits', { credits, provider }),
  orderGet: (orderId: string) => call<Order>('order_get', { orderId }),
  orderPay: (orderId: string) => call<OrderPayment>('order_pay', { orderId }),
  orderPayMock: (orderId: string) => call<Order>('order_pay_mock', { orderId }),
  ordersList: () => call<OrderList>('orders_list'),
};

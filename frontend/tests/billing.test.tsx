import { act, renderHook, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { t } from '../src/i18n/useT';
import type { Order } from '../src/bridge/api/billing';
import { PAY_POLL_MS, PAY_WAIT_LIMIT_MS, usePaymentWatch } from '../src/screens/settings/billing/usePaymentWatch';
import { installFakeNative } from './support/fakeNative';
import { collectToasts } from './support/collectToasts';
import { fail, renderApp } from './support/renderApp';
import { preloadPages } from './support/preloadPages';

beforeAll(() => preloadPages('/settings'));

const base = {
  auth_status: { logged_in: true, email: 'ann@velmora.test', nickname: 'Ann', credits: 100 },
  settings_get: {},
  ai_usage_summary: { total_calls: 0, total_credits: 0, items: [] },
  orders_list: { items: [] },
};
const order = (n: number, more: Partial<Order> = {}): Order => ({
  order_id: `o${n}`,
  status: 'paid',
  pay_provider: 'wechat',
  credits: 1000 * n,
  amount_cents: 1000 * n,
  created_at: new Date(2026, 0, n, 9, 30).toISOString(),
  ...more,
});

const pack = (credits: number) => document.querySelector<HTMLButtonElement>(`[data-pack="${credits}"]`)!;
const orderRows = () => [...document.querySelectorAll('[data-order]')];
const payDialog = () => screen.queryByRole('dialog');

describe('credits block', () => {
  it('shows the packs, buys one with the base credits, and reports the payment once the order is paid', async () => {
    const toasts = collectToasts();
    let created: (value: unknown) => void = () => undefined;
    const app = renderApp({
      route: '/settings',
      answers: {
        ...base,
        order_create_credits: () => new Promise((resolve) => (created = resolve)),
        order_get: order(9, { status: 'pending' }),
      },
    });
    await waitFor(() => expect(pack(1000)).toBeTruthy());
    expect(pack(1000)).toHaveTextContent(/^¥101000无赠送$/);
    expect(pack(10000)).toHaveTextContent(/^送1500¥1001150010000 \+ 送1500$/);

    await app.user.click(pack(2000));
    expect(app.argsOf('order_create_credits')).toEqual([{ credits: 2000, provider: 'wechat' }]);
    expect(pack(5000)).toBeDisabled();
    created({ order_id: 'o9', amount_cents: 2000, payment: { code_url: 'weixin://wxpay/bizpayurl?pr=abc' } });
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).getByRole('heading')).toHaveTextContent('微信扫码支付');
    expect(dialog).toHaveTextContent('请用微信扫一扫付款 · ¥20.00');
    expect(pack(5000)).toBeEnabled();

    // Pending answers change nothing; the first paid one closes the dialog and refreshes the balance.
    await waitFor(() => expect(app.argsOf('order_get').length).toBeGreaterThanOrEqual(1));
    expect(app.argsOf('order_get')[0]).toEqual({ orderId: 'o9' });
    expect(payDialog()).not.toBeNull();
    const balanceReads = app.argsOf('auth_status').length;
    app.answer('order_get', order(9, { status: 'paid' }));
    await waitFor(() => expect(payDialog()).toBeNull());
    await waitFor(() => expect(app.argsOf('auth_status').length).toBeGreaterThan(balanceReads));
    expect(toasts.texts).toEqual(['success:支付成功，钻石已到账']);
    toasts.unsubscribe();
  });

  it.each([
    ['a refused order', fail('E_NETWORK'), 'error:网络不可用'],
    ['an order without a code to scan', { order_id: 'o1', amount_cents: 1000, payment: {} }, 'error:支付通道暂不可用'],
  ])('opens no dialog for %s', async (_, answer, toast) => {
    const toasts = collectToasts();
    const app = renderApp({ route: '/settings', answers: { ...base, order_create_credits: answer } });
    await waitFor(() => expect(pack(1000)).toBeTruthy());
    await app.user.click(pack(1000));
    await waitFor(() => expect(toasts.texts).toEqual([toast]));
    expect(payDialog()).toBeNull();
    expect(pack(1000)).toBeEnabled();
    toasts.unsubscribe();
  });

  it('pages the orders by six, shows unknown statuses and unreadable times as they come, and pays a pending order again', async () => {
    const items = [
      order(1, { status: 'pending' }),
      order(2, { status: 'pending', pay_provider: 'alipay' }),
      order(3, { status: 'chargeback', created_at: 'yesterday' }),
      ...Array.from({ length: 10 }, (_, i) => order(i + 4)),
    ];
    const app = renderApp({
      route: '/settings',
      answers: {
        ...base,
        orders_list: { items },
        order_pay: { amount_cents: 1000, payment: { code_url: 'weixin://again' } },
        order_get: order(1, { status: 'pending' }),
      },
    });
    await waitFor(() => expect(orderRows()).toHaveLength(6));
    expect(screen.getByText('1 / 3 页')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '‹' })).toBeDisabled();
    const [wechat, alipay, odd] = orderRows();
    expect(wechat).toHaveTextContent(/^待支付1000¥10\.00去支付 ›/);
    expect(within(alipay as HTMLElement).queryByRole('button')).toBeNull();
    expect(alipay).not.toHaveTextContent('去支付');
    expect(within(odd as HTMLElement).getByText('chargeback')).toHaveClass('text-err');
    expect(odd).toHaveTextContent(/yesterday$/);
    expect(document.body).not.toHaveTextContent('Invalid Date');

    await app.user.click(screen.getByRole('button', { name: '›' }));
    await app.user.click(screen.getByRole('button', { name: '›' }));
    expect(screen.getByText('3 / 3 页')).toBeInTheDocument();
    expect(orderRows()).toHaveLength(1);
    expect(screen.getByRole('button', { name: '›' })).toBeDisabled();

    await app.user.click(screen.getByRole('button', { name: '‹' }));
    await app.user.click(screen.getByRole('button', { name: '‹' }));
    await app.user.click(within(orderRows()[0] as HTMLElement).getByRole('button'));
    expect(await screen.findByRole('dialog')).toHaveTextContent('¥10.00');
    expect(app.argsOf('order_pay')).toEqual([{ orderId: 'o1' }]);
    await app.user.click(screen.getByRole('button', { name: t('common.close') }));
    expect(payDialog()).toBeNull();
  });

  it('shows empty orders and an empty chart when their reads fail, and switches the chart to a year', async () => {
    const app = renderApp({
      route: '/settings',
      answers: { ...base, orders_list: fail('E_NETWORK'), ai_usage_summary: fail('E_NETWORK') },
    });
    expect(await screen.findByText('暂无订单')).toBeInTheDocument();
    expect(document.querySelector('[data-usage-total]')).toHaveTextContent('暂无消耗记录');
    expect(document.querySelectorAll('[data-usage-chart="month"] [data-bar]')).toHaveLength(30);
    await app.user.click(screen.getByRole('button', { name: '近1年' }));
    await waitFor(() => expect(document.querySelectorAll('[data-usage-chart="year"] [data-bar]')).toHaveLength(12));
    expect(app.argsOf('ai_usage_summary')).toContainEqual({ days: 365 });
  });
});

describe('payment watch', () => {
  afterEach(() => vi.useRealTimers());

  it('asks every 2 s, reports the payment once, and stops on unmount', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
    const native = installFakeNative({ order_get: order(1, { status: 'pending' }) });
    const onPaid = vi.fn();
    const { unmount } = renderHook(() => usePaymentWatch('o1', onPaid));
    await act(() => vi.advanceTimersByTimeAsync(PAY_POLL_MS * 2));
    expect(native.argsOf('order_get')).toEqual([{ orderId: 'o1' }, { orderId: 'o1' }]);
    native.answer('order_get', order(1, { status: 'paid' }));
    await act(() => vi.advanceTimersByTimeAsync(PAY_POLL_MS * 3));
    expect(onPaid).toHaveBeenCalledTimes(1);
    expect(native.argsOf('order_get')).toHaveLength(3);
    unmount();
  });

  it('stops after the wait limit and says so; a closed dialog asks no more', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] });
    const native = installFakeNative({ order_get: fail('E_NETWORK') });
    const onPaid = vi.fn();
    const watch = renderHook(() => usePaymentWatch('o1', onPaid));
    await act(() => vi.advanceTimersByTimeAsync(PAY_WAIT_LIMIT_MS));
    expect(watch.result.current).toBe(true);
    const asked = native.argsOf('order_get').length;
    expect(asked).toBe(PAY_WAIT_LIMIT_MS / PAY_POLL_MS);
    await act(() => vi.advanceTimersByTimeAsync(PAY_POLL_MS * 5));
    expect(native.argsOf('order_get')).toHaveLength(asked);

    const closed = renderHook(() => usePaymentWatch('o2', onPaid));
    closed.unmount();
    await act(() => vi.advanceTimersByTimeAsync(PAY_POLL_MS * 5));
    expect(native.argsOf('order_get').filter((args) => args.orderId === 'o2')).toEqual([]);
    expect(onPaid).not.toHaveBeenCalled();
    watch.unmount();
  });
});

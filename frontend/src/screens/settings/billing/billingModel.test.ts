import { describe, expect, it } from 'vitest';
import type { Order } from '../../../bridge/api/billing';
import { barHeights, canPayAgain, monthBars, orderTime, pageCount, pageOf, PACKS, statusColor, yearBars, yuan } from './billingModel';

const order = (more: Partial<Order>): Order => ({
  order_id: 'o1',
  status: 'paid',
  pay_provider: 'wechat',
  credits: 1000,
  amount_cents: 1000,
  created_at: '2026-01-02T03:04:05Z',
  ...more,
});

describe('credit packs', () => {
  it('lists the six packs with their prices and shown bonus', () => {
    expect(PACKS.map(({ credits, price, bonus }) => [credits, price, bonus])).toEqual([
      [1000, 10, 0],
      [2000, 20, 100],
      [5000, 50, 500],
      [10000, 100, 1500],
      [50000, 500, 10000],
      [100000, 1000, 25000],
    ]);
  });

  it.each([
    [1000, '¥10.00'],
    [1, '¥0.01'],
    [123456, '¥1234.56'],
  ])('%s fen read %s', (cents, text) => {
    expect(yuan(cents)).toBe(text);
  });
});

describe('orders', () => {
  it.each([
    [0, 1],
    [6, 1],
    [7, 2],
    [13, 3],
  ])('%s orders make %s pages', (listed, pages) => {
    expect(pageCount(listed)).toBe(pages);
  });

  it('pages by six', () => {
    const items = Array.from({ length: 13 }, (_, i) => i);
    expect(pageOf(items, 0)).toEqual([0, 1, 2, 3, 4, 5]);
    expect(pageOf(items, 2)).toEqual([12]);
  });

  it.each([
    ['paid', 'ok'],
    ['pending', 'gray'],
    ['failed', 'err'],
    ['chargeback', 'err'],
  ])('status %s is %s', (status, color) => {
    expect(statusColor(status)).toBe(color);
  });

  it.each([
    [order({ status: 'pending' }), true],
    [order({ status: 'pending', pay_provider: 'alipay' }), false],
    [order({ status: 'paid' }), false],
  ])('order %# can be paid again: %s', (o, again) => {
    expect(canPayAgain(o)).toBe(again);
  });

  it.each([
    ['yesterday-ish', 'yesterday-ish'],
    ['', ''],
  ])('a time that is no date stays as its text: %j', (raw, shown) => {
    expect(orderTime(raw, 'en-US')).toBe(shown);
  });

  it('shows a date in the local format', () => {
    expect(orderTime('2026-01-02T03:04:05Z', 'en-US')).toBe(new Date('2026-01-02T03:04:05Z').toLocaleString('en-US'));
    expect(orderTime('2026-01-02T03:04:05Z', 'en-US')).not.toContain('Invalid');
  });
});

describe('usage chart', () => {
  const now = new Date(2026, 2, 31, 12); // 31 March, local
  const items = [
    { day: '2026-03-31', credits: 5 },
    { day: '2026-03-31', credits: 7 },
    { day: '2026-03-02', credits: 1 },
    { day: '2026-03-01', credits: 100 }, // 30 days ago: outside the month view
    { day: '2025-04-15', credits: 9 }, // eleven months back
    { day: '2025-03-15', credits: 50 }, // twelve months back: outside
  ];

  it('adds up a day, keeps thirty days and labels every fifth back from today', () => {
    const bars = monthBars(items, now);
    expect(bars).toHaveLength(30);
    expect(bars[0]).toEqual({ key: '2026-03-02', label: '', value: 1 });
    expect(bars[29]).toEqual({ key: '2026-03-31', label: '03-31', value: 12 });
    expect(bars.filter((bar) => bar.label).map((bar) => bar.label)).toEqual(['03-06', '03-11', '03-16', '03-21', '03-26', '03-31']);
    expect(bars.reduce((sum, bar) => sum + bar.value, 0)).toBe(13);
  });

  it('adds up months over the year, the older day counted in its month', () => {
    const bars = yearBars(items, now);
    expect(bars.map((bar) => bar.label)).toEqual([
      '25-04',
      '25-05',
      '25-06',
      '25-07',
      '25-08',
      '25-09',
      '25-10',
      '25-11',
      '25-12',
      '26-01',
      '26-02',
      '26-03',
    ]);
    expect(bars[0].value).toBe(9);
    expect(bars[11].value).toBe(113);
  });

  it.each([
    ['all zero', [0, 0, 0], [2, 2, 2]],
    ['scaled to the greatest', [0, 35, 70], [2, 35, 70]],
    ['small values keep the floor', [1, 1000], [2, 70]],
  ])('bar heights: %s', (_, values, heights) => {
    expect(barHeights(values.map((value, i) => ({ key: String(i), label: '', value })))).toEqual(heights);
  });
});

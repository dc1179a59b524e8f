import type { Order } from '../../../bridge/api/billing';
import type { UsageDay } from '../../../bridge/api/auth';
import type { BadgeColor } from '../../../ui';

export const PACK_CREDITS = [1000, 2000, 5000, 10000, 50000, 100000] as const;
export const ORDERS_PAGE_SIZE = 6;
export const PAY_PROVIDER = 'wechat';

// The bonus the service advertises, by the base credits bought; shown only, never sent.
const BONUS_RATES: readonly [number, number][] = [
  [100000, 0.25],
  [50000, 0.2],
  [10000, 0.15],
  [5000, 0.1],
  [2000, 0.05],
];

export interface Pack {
  credits: number;
  bonus: number;
  /** Yuan: one credit costs a fen. */
  price: number;
}

export function bonusOf(credits: number): number {
  const rate = BONUS_RATES.find(([least]) => credits >= least)?.[1] ?? 0;
  return Math.floor(credits * rate);
}

export const PACKS: readonly Pack[] = PACK_CREDITS.map((credits) => ({ credits, bonus: bonusOf(credits), price: credits / 100 }));

/** "¥12.00" from fen. */
export function yuan(cents: number): string {
  return `¥${(cents / 100).toFixed(2)}`;
}

export function pageCount(listed: number): number {
  return Math.max(1, Math.ceil(listed / ORDERS_PAGE_SIZE));
}

export function pageOf<T>(items: readonly T[], page: number): T[] {
  return items.slice(page * ORDERS_PAGE_SIZE, page * ORDERS_PAGE_SIZE + ORDERS_PAGE_SIZE);
}

export function statusColor(status: string): BadgeColor {
  if (status === 'paid') return 'ok';
  if (status === 'pending') return 'gray';
  return 'err';
}

/** A pending WeChat order can be paid again from the list. */
export function canPayAgain(order: Order): boolean {
  return order.status === 'pending' && order.pay_provider === PAY_PROVIDER;
}

/** The local date and time in the page's locale; text that is no date stays as it came. */
export function orderTime(createdAt: string | number, locale?: string): string {
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? String(createdAt) : date.toLocaleString(locale);
}

export type Period = 'month' | 'year';
export const PERIOD_DAYS: Record<Period, number> = { month: 30, year: 365 };

export interface Bar {
  key: string;
  label: string;
  value: number;
}

const DAY_MS = 86_400_000;
const pad = (n: number) => String(n).padStart(2, '0');
const dayKey = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

function totalsBy(items: readonly UsageDay[], keyOf: (day: string) => string): Map<string, number> {
  const totals = new Map<string, number>();
  for (const item of items) {
    const key = keyOf(item.day);
    totals.set(key, (totals.get(key) ?? 0) + item.credits);
  }
  return totals;
}

/** Thirty days up to today, oldest first; today and every fifth day before it are labelled MM-DD. */
export function monthBars(items: readonly UsageDay[], now: Date): Bar[] {
  const totals = totalsBy(items, (day) => day);
  const bars: Bar[] = [];
  for (let v = 29; v >= 0; v--) {
    const key = dayKey(new Date(now.getTime() - v * DAY_MS));
    bars.push({ key, label: v % 5 === 0 ? key.slice(5) : '', value: totals.get(key) ?? 0 });
  }
  return bars;
}

/** Twelve months up to the current one, labelled YY-MM. */
export function yearBars(items: readonly UsageDay[], now: Date): Bar[] {
  const totals = totalsBy(items, (day) => day.slice(0, 7));
  const bars: Bar[] = [];
  for (let back = 11; back >= 0; back--) {
    const month = new Date(now.getFullYear(), now.getMonth() - back, 1);
    const key = `${month.getFullYear()}-${pad(month.getMonth() + 1)}`;
    bars.push({ key, label: key.slice(2), value: totals.get(key) ?? 0 });
  }
  return bars;
}

export const BAR_MAX_PX = 70;
const BAR_MIN_PX = 2;

/** Bar heights in px against the greatest value (at least 1). */
export function barHeights(bars: readonly Bar[]): number[] {
  const greatest = Math.max(1, ...bars.map((bar) => bar.value));
  return bars.map((bar) => Math.max(BAR_MIN_PX, (bar.value / greatest) * BAR_MAX_PX));
}

import type { zhCN } from './zh-CN';

// Every table has exactly the shape of the zh-CN one, so a key missing from (or added to)
// another language fails the type check instead of silently falling back.
type Shape<T> = T extends readonly string[] ? readonly string[] : T extends string ? string : { [K in keyof T]: Shape<T[K]> };

export type Table = Shape<typeof zhCN>;

/** The languages the program has a table for. */
export const LANGUAGE_CODES = ['zh-CN', 'en-US'] as const;

export type LanguageCode = (typeof LANGUAGE_CODES)[number];

/** Whether a stored or given text names a language the program has a table for. */
export const isLanguageCode = (value: string): value is LanguageCode => (LANGUAGE_CODES as readonly string[]).includes(value);

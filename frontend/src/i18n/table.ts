import type { zhCN } from './zh-CN';

// Every table has exactly the shape of the zh-CN one, so a key missing from (or added to)
// another language fails the type check instead of silently falling back.
type Shape<T> = T extends readonly string[] ? readonly string[] : T extends string ? string : { [K in keyof T]: Shape<T[K]> };

export type Table = Shape<typeof zhCN>;

export type LanguageCode = 'zh-CN' | 'en-US';

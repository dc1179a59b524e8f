/**
 * A row of a list that the native side could not read (a damaged value in the store): it keeps
 * its place with its id (empty when even that is unreadable) and the failure's code and detail.
 */
export interface DamagedRow {
  id: string;
  damaged: { code: string; detail: string };
}

/** One row of a list that may hold damaged rows: the record, or the damaged row in its place. */
export type ListRow<T> = T | DamagedRow;

export const isDamaged = <T extends object>(row: ListRow<T>): row is DamagedRow => 'damaged' in row;

/** The rows that could be read, for the uses that only count or pick records. */
export const readableRows = <T extends object>(rows: readonly ListRow<T>[]): T[] => rows.filter((row): row is T => !isDamaged(row));

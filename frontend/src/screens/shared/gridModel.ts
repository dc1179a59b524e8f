/** Every card is this tall, whatever its title and logline, so that rows can be drawn alone. */
export const CARD_HEIGHT = 262;
export const GRID_GAP = 16;
const MIN_COLUMN = 300;

/** As many columns of at least `minColumn` px as the width holds, and never fewer than one. */
export function columnCount(width: number, minColumn = MIN_COLUMN): number {
  return Math.max(1, Math.floor((width + GRID_GAP) / (minColumn + GRID_GAP)));
}

/** The items in rows of `columns`, in order. */
export function gridRows<T>(items: readonly T[], columns: number): T[][] {
  const rows: T[][] = [];
  for (let i = 0; i < items.length; i += columns) rows.push(items.slice(i, i + columns));
  return rows;
}

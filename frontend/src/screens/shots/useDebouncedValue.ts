import { useEffect, useState } from 'react';

/**
 * The value once it has held still for `ms`; the first value at once. Writes that land together
 * (a mention stores the text and the picks) then change what depends on it only once.
 */
export function useDebouncedValue<V>(value: V, ms: number, same: (a: V, b: V) => boolean): V {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    if (same(settled, value)) return;
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, settled, ms, same]);
  return settled;
}

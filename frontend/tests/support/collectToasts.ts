import { toastStore } from '../../src/stores/toast';

/** Every toast shown from now on as "type:text", also those already gone (they last 2.8 s). */
export function collectToasts() {
  const texts: string[] = [];
  const seen = new Set<number>();
  const unsubscribe = toastStore.subscribe(({ toasts }) => {
    for (const toast of toasts) if (!seen.has(toast.id) && seen.add(toast.id)) texts.push(`${toast.type}:${toast.text}`);
  });
  return { texts, unsubscribe };
}

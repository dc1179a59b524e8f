import { useEffect, useState } from 'react';
import { mediaRoot } from '../media';

/**
 * True once the media directory is known, so that `mediaSrc` gives stored files their URLs: a
 * screen that shows stored media draws them only after this. A failure leaves it false (stored
 * media stay hidden; remote URLs still show).
 */
export function useMediaReady(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    let alive = true;
    mediaRoot().then(
      () => alive && setReady(true),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, []);
  return ready;
}

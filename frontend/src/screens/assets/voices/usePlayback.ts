import { useCallback, useRef } from 'react';
import { mediaRoot, mediaSrc } from '../../../bridge/media';

/** A hidden audio element and a function that plays a stored sample on it (a refused playback is ignored). */
export function usePlayback() {
  const audio = useRef<HTMLAudioElement>(null);
  const play = useCallback(async (path: string) => {
    await mediaRoot().catch(() => '');
    const element = audio.current;
    if (!element) return;
    element.src = mediaSrc(path);
    await element.play().catch(() => undefined);
  }, []);
  return { audio, play };
}

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { mediaSrc } from '../../bridge/media';
import type { EditClip } from '../../bridge/types';
import { clipAtTime, nextAfter, nextPictureStart, playheadFromVideo, playStart, reachedClipEnd, videoTimeAt } from './previewModel';
import { clipEnd, timelineLength } from './timelineModel';

/** Readiness from which the video's time is the shown frame's (HAVE_CURRENT_DATA). */
const HAS_FRAME = 2;

interface Gap {
  from: number;
  to: number;
  startedAt: number;
}

export interface Playback {
  playhead: number;
  /** The playhead as it is now, ahead of the render that shows it. */
  now: () => number;
  playing: boolean;
  /** Width over height of the last video that reported its size. */
  aspect: number;
  videoRef: RefObject<HTMLVideoElement | null>;
  seek: (t: number) => void;
  play: () => void;
  pause: () => void;
  onVideoSize: (width: number, height: number) => void;
}

/**
 * The preview's playback: one video element shows the picture clip under the playhead. Playing
 * follows the video's clock through a clip, switches wherever another clip comes on top (an
 * upper track's start or end), moves on to the next picture clip at its end, and
 * crosses gaps between picture clips on a timer; with nothing left to show it pauses.
 */
export function usePlayback(clips: EditClip[], locked: ReadonlySet<number>): Playback {
  const [playhead, setPlayhead] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [aspect, setAspect] = useState(9 / 16);
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const gap = useRef<Gap | null>(null);
  const frame = useRef(0);
  const playingNow = useRef(false);
  const timeline = useRef({ clips, locked, playhead });
  useLayoutEffect(() => {
    timeline.current = { clips, locked, playhead };
  }, [clips, locked, playhead]);

  const stop = useCallback(() => {
    playingNow.current = false;
    gap.current = null;
    cancelAnimationFrame(frame.current);
    setPlaying(false);
    videoRef.current?.pause();
  }, []);

  const startVideo = useCallback(() => {
    const video = videoRef.current;
    if (!video) return;
    // A refused start (no media, the file gone) ends playback instead of leaving it stuck.
    Promise.resolve()
      .then(() => video.play())
      .catch(() => {
        if (playingNow.current) stop();
      });
  }, [stop]);

  /** Shows the picture clip at t; while playing, a gap at t is crossed on the timer. */
  const show = useCallback(
    (t: number) => {
      const { clips, locked } = timeline.current;
      const clip = clipAtTime(clips, locked, t);
      const video = videoRef.current;
      if (clip && video) {
        // The element remembers the clip it shows; parts of one file keep the loaded source.
        if (video.dataset.showsClip !== clip.id) {
          const src = mediaSrc(clip.file_path);
          if (video.getAttribute('src') !== src) video.src = src;
          video.dataset.showsClip = clip.id;
        }
        video.currentTime = videoTimeAt(clip, t);
        if (playingNow.current) {
          gap.current = null;
          startVideo();
        }
        return;
      }
      if (!playingNow.current) return;
      video?.pause();
      const next = nextPictureStart(clips, locked, t);
      if (next === undefined) stop();
      else gap.current = { from: t, to: next, startedAt: performance.now() };
    },
    [startVideo, stop],
  );

  const seek = useCallback(
    (t: number) => {
      timeline.current.playhead = t;
      setPlayhead(t);
      show(t);
    },
    [show],
  );

  const advance = useCallback(
    (clip: EditClip, now: number) => {
      const { clips, locked } = timeline.current;
      const end = clipEnd(clip);
      // An upper clip ending inside a lower one hands back to it.
      const next = clipAtTime(clips, locked, end) ? end : nextAfter(clips, locked, clip);
      if (next === undefined) {
        setPlayhead(end);
        stop();
      } else if (next <= end) {
        seek(next);
      } else {
        videoRef.current?.pause();
        setPlayhead(end);
        gap.current = { from: end, to: next, startedAt: now };
      }
    },
    [seek, stop],
  );

  // Each frame of the loop runs the tick of the latest render.
  const latestTick = useRef<FrameRequestCallback>(() => undefined);
  const nextFrame = useCallback<FrameRequestCallback>((now) => latestTick.current(now), []);

  const tick = useCallback(
    (now: number) => {
      if (!playingNow.current) return;
      const crossing = gap.current;
      const video = videoRef.current;
      if (crossing) {
        const t = crossing.from + (now - crossing.startedAt) / 1000;
        if (t >= crossing.to) seek(crossing.to);
        else setPlayhead(t);
      } else if (video && video.readyState >= HAS_FRAME && !video.seeking) {
        const clip = timeline.current.clips.find((c) => c.id === video.dataset.showsClip);
        if (!clip) {
          stop();
          return;
        }
        const time = video.currentTime;
        const t = playheadFromVideo(clip, time);
        // An upper-track clip starting inside the playing one takes over at its start.
        const top = clipAtTime(timeline.current.clips, timeline.current.locked, t);
        if (top && top.id !== clip.id) seek(t);
        else if (reachedClipEnd(clip, time) || video.ended) advance(clip, now);
        else setPlayhead(t);
      }
      frame.current = requestAnimationFrame(nextFrame);
    },
    [advance, seek, stop, nextFrame],
  );
  useLayoutEffect(() => {
    latestTick.current = tick;
  }, [tick]);

  const play = useCallback(() => {
    const { clips, locked, playhead } = timeline.current;
    if (clips.length === 0) return;
    const start = playStart(clips, locked, playhead, timelineLength(clips));
    if (start === undefined) return;
    playingNow.current = true;
    setPlaying(true);
    seek(start);
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(nextFrame);
  }, [seek, nextFrame]);

  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  const onVideoSize = useCallback((width: number, height: number) => {
    if (width > 0 && height > 0) setAspect(width / height);
  }, []);

  const now = useCallback(() => timeline.current.playhead, []);

  return { playhead, now, playing, aspect, videoRef, seek, play, pause: stop, onVideoSize };
}

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { editApi } from '../../bridge/api';
import { errorMessage } from '../../bridge/errorMessage';
import { isConnectionLoss } from '../../bridge/transport';
import { queryKeys } from '../../bridge/queryKeys';
import type { RenderStatus, Timeline } from '../../bridge/types';
import { showToast } from '../../stores/toast';
import { isDirty, NO_SNAPSHOT, takeSnapshot, type TimelineSnapshot } from './snapshotModel';
import { fromStored } from './storedTimelineModel';
import { keepKnownStills } from './useClipFrames';
import { lockedTracks } from './timelineModel';
import type { EditorLists } from './timelineTypes';

export interface TimelineState {
  lists: EditorLists;
  /** Applies an edit to the lists as they are now (earlier edits of the same event included). */
  update: (edit: (lists: EditorLists) => EditorLists) => void;
  locked: ReadonlySet<number>;
  dirty: boolean;
  /** False until the stored timeline first arrived (or failed to). */
  loaded: boolean;
  /** The lists as they are now, for work that finishes after the render that started it. */
  current: () => EditorLists;
  /** A stored timeline a command answered with (auto-import, subtitles) replaces the lists. */
  replaceWith: (timeline: Timeline) => void;
  /** The lists that were just stored: the cache holds them, and they count as saved. */
  markStored: (stored: EditorLists) => void;
  /** The project's render as the stored timeline was read with: running, or just ended. */
  render: RenderStatus | null;
}

const EMPTY: EditorLists = { clips: [], tracks: [] };

/**
 * The timeline the editor holds in memory. The stored one is read once per opening and never
 * refetched behind the user's back (focus, age): only a result that differs from the last one
 * applied replaces the lists, and never while they hold unsaved edits.
 */
export function useTimeline(projectId: string): TimelineState {
  const client = useQueryClient();
  const query = useQuery({
    queryKey: queryKeys.editTimeline(projectId),
    queryFn: async () => {
      const timeline = await editApi.get(projectId);
      keepKnownStills(client, timeline.stills);
      return timeline;
    },
    staleTime: Infinity,
    refetchOnMount: 'always',
    refetchOnWindowFocus: false,
    refetchOnReconnect: false,
  });
  const [lists, setLists] = useState<EditorLists>(EMPTY);
  const [snapshot, setSnapshot] = useState<TimelineSnapshot>(NO_SNAPSHOT);
  const applied = useRef<Timeline | undefined>(undefined);
  const dirty = isDirty(snapshot, lists);

  // The lists as last set, ahead of the render that shows them, so that edits never build on
  // stale lists.
  const latest = useRef(lists);
  const current = useCallback(() => latest.current, []);
  const update = useCallback((edit: (lists: EditorLists) => EditorLists) => {
    const next = edit(latest.current);
    if (next === latest.current) return;
    latest.current = next;
    setLists(next);
  }, []);

  const apply = useCallback((timeline: Timeline) => {
    const next = fromStored(timeline);
    applied.current = timeline;
    latest.current = next;
    setLists(next);
    setSnapshot(takeSnapshot(next));
  }, []);

  useEffect(() => {
    if (query.error && !isConnectionLoss(query.error)) showToast(errorMessage(query.error), 'error');
  }, [query.error]);

  useEffect(() => {
    const data = query.data;
    if (!data || data === applied.current || dirty) return;
    apply(data);
  }, [query.data, dirty, apply]);

  const replaceWith = useCallback(
    (timeline: Timeline) => {
      apply(timeline);
      client.setQueryData(queryKeys.editTimeline(projectId), timeline);
    },
    [apply, client, projectId],
  );

  const markStored = useCallback(
    (stored: EditorLists) => {
      const timeline: Timeline = { clips: stored.clips, tracks: stored.tracks };
      applied.current = timeline;
      client.setQueryData(queryKeys.editTimeline(projectId), timeline);
      setSnapshot(takeSnapshot(stored));
    },
    [client, projectId],
  );

  const locked = useMemo(() => lockedTracks(lists.tracks), [lists.tracks]);
  return {
    lists,
    update,
    locked,
    dirty,
    loaded: snapshot !== NO_SNAPSHOT || query.isError,
    current,
    replaceWith,
    markStored,
    render: query.data?.render ?? null,
  };
}

import { useState } from 'react';
import { createStore, useStore, type StoreApi } from 'zustand';
import { ZOOM_DEFAULT, zoomIn, zoomOut } from './timelineModel';

// The timeline's zoom is held outside the editor page's state: a zoom re-renders the track area
// that shows it, not the preview and toolbar beside it.

interface ZoomState {
  zoom: number;
  zoomIn: () => void;
  zoomOut: () => void;
}

export type ZoomStore = StoreApi<ZoomState>;

/** One zoom per opened editor, starting at the default. */
export function useZoomStore(): ZoomStore {
  const [store] = useState(() =>
    createStore<ZoomState>((set) => ({
      zoom: ZOOM_DEFAULT,
      zoomIn: () => set((s) => ({ zoom: zoomIn(s.zoom) })),
      zoomOut: () => set((s) => ({ zoom: zoomOut(s.zoom) })),
    })),
  );
  return store;
}

/** The zoom in pixels per second; the calling component re-renders when it changes. */
export function useZoom(store: ZoomStore): number {
  return useStore(store, (s) => s.zoom);
}

import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useQueuedFace } from './faceQueue';

function Face() {
  return useQueuedFace() ? <i data-testid="face" /> : null;
}

describe('picture faces made a few per frame', () => {
  const frames: FrameRequestCallback[] = [];
  const runFrame = () => act(() => frames.splice(0).forEach((frame) => frame(performance.now())));
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [3, [3]],
    [14, [6, 12, 14]],
  ])('%i faces appear over the frames as %j, then no frame is asked for', (count, shownAfterEachFrame) => {
    vi.stubGlobal('requestAnimationFrame', (frame: FrameRequestCallback) => frames.push(frame));
    const { queryAllByTestId, unmount } = render(
      <>
        {Array.from({ length: count }, (_, i) => (
          <Face key={i} />
        ))}
      </>,
    );
    expect(queryAllByTestId('face')).toHaveLength(0);
    for (const shown of shownAfterEachFrame) {
      runFrame();
      expect(queryAllByTestId('face')).toHaveLength(shown);
    }
    expect(frames).toHaveLength(0);
    unmount();
  });
});

import { describe, expect, it } from 'vitest';
import { onFileDrop, type DropEvent } from '../src/bridge/shell';
import { installFakeNative } from './support/fakeNative';

/** A drag event on the window carrying data of the given types; returns whether the page took it. */
function drag(type: string, types: string[]) {
  const event = new Event(type, { cancelable: true });
  Object.defineProperty(event, 'dataTransfer', { value: { types } });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('onFileDrop', () => {
  it('reports files dragged over the window and dropped through the native side, and nothing once disposed', async () => {
    const native = installFakeNative({});
    const seen: DropEvent[] = [];
    const dispose = await onFileDrop((event) => seen.push(event));

    expect([drag('dragenter', ['Files']), drag('dragover', ['Files']), drag('dragleave', ['Files'])]).toEqual([true, true, true]);
    expect(drag('dragenter', ['text/plain'])).toBe(false);
    // The page itself never opens a dropped file: the native side reports the drop.
    expect(drag('drop', ['Files'])).toBe(true);
    await native.emit('file_drop', { paths: ['/home/u/a.png'] });

    dispose();
    expect(drag('dragenter', ['Files'])).toBe(false);
    expect(drag('drop', ['Files'])).toBe(false);
    await native.emit('file_drop', { paths: ['/home/u/b.png'] });

    expect(seen).toEqual([{ type: 'enter' }, { type: 'over' }, { type: 'leave' }, { type: 'drop', paths: ['/home/u/a.png'] }]);
  });
});

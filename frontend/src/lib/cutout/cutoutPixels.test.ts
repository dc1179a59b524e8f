import { describe, expect, it } from 'vitest';
import { applyMask, toMaskImage, toModelInput } from './cutoutPixels';

describe('toModelInput', () => {
  it('lays the channels out in planes, scaled by the brightest value and normalised per channel', () => {
    // Two pixels; the brightest channel value is 200, alpha (255) does not count.
    const input = toModelInput([200, 100, 0, 255, 0, 200, 100, 255]);
    const expected = [
      (1 - 0.485) / 0.229,
      (0 - 0.485) / 0.229,
      (0.5 - 0.456) / 0.224,
      (1 - 0.456) / 0.224,
      (0 - 0.406) / 0.225,
      (0.5 - 0.406) / 0.225,
    ];
    expect(input).toHaveLength(6);
    expected.forEach((value, i) => expect(input[i]).toBeCloseTo(value, 5));
  });

  it('takes a black image without dividing by zero', () => {
    expect([...toModelInput([0, 0, 0, 255])].every(Number.isFinite)).toBe(true);
  });
});

describe('toMaskImage', () => {
  it.each([
    { name: 'stretches the prediction to the full range', prediction: [0.2, 0.4, 0.6], levels: [0, 128, 255] },
    { name: 'keeps everything when nothing stands out', prediction: [0.5, 0.5], levels: [255, 255] },
  ])('$name', ({ prediction, levels }) => {
    const image = toMaskImage(prediction);
    expect([...image]).toEqual(levels.flatMap((level) => [level, level, level, 255]));
  });
});

describe('applyMask', () => {
  it('takes the alpha from the mask, never making a transparent pixel opaque', () => {
    const rgba = new Uint8ClampedArray([10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 0]);
    applyMask(rgba, [0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255]);
    expect([...rgba]).toEqual([10, 20, 30, 0, 10, 20, 30, 128, 10, 20, 30, 0]);
  });
});

import { describe, expect, it } from 'vitest';
import ndarray from './ndarray';

describe('row-major arrays for the cutout', () => {
  it('reads and writes an image tensor the way the library addresses it', () => {
    // 2 rows, 3 columns, 4 channels.
    const image = ndarray(new Uint8Array(24), [2, 3, 4]);
    expect(image.stride).toEqual([12, 4, 1]);
    image.set(1, 2, 3, 200);
    image.set(0, 1, 0, 7);
    expect(image.data[23]).toBe(200);
    expect(image.data[4]).toBe(7);
    expect(image.get(1, 2, 3)).toBe(200);
    expect(image.get(0, 0, 0)).toBe(0);
  });

  it('takes a flat shape by default and keeps the data it was given', () => {
    const data = new Float32Array([0.5, 1.5]);
    const flat = ndarray(data);
    expect(flat.shape).toEqual([2]);
    expect(flat.data).toBe(data);
    expect(flat.get(1)).toBe(1.5);
  });
});

describe('dimensions', () => {
  it.each([[[]], [[1, 1, 1, 1, 1]]])('refuses %j', (shape) => {
    expect(() => ndarray(new Uint8Array(1), shape)).toThrow();
  });

  it('addresses four dimensions', () => {
    const tensor = ndarray(new Float32Array(2 * 3 * 4 * 5), [2, 3, 4, 5]);
    tensor.set(1, 2, 3, 4, 9);
    expect(tensor.data[119]).toBe(9);
    expect(tensor.get(1, 2, 3, 4)).toBe(9);
  });
});

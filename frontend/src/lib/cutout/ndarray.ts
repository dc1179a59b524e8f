// The part of the "ndarray" package that the background-removal library uses (construction,
// get, set, data, shape), for row-major data of up to four dimensions. The package itself
// compiles its accessors with `new Function`, which the page's content security policy refuses;
// the build aliases it here. Accessors take fixed arguments: they run for every pixel.

type Data = { length: number; [index: number]: number };

export interface NdArray<D extends Data = Data> {
  data: D;
  shape: number[];
  stride: number[];
  get(...index: number[]): number;
  /** The index, then the value. */
  set(...indexAndValue: number[]): number;
}

export default function ndarray<D extends Data>(data: D, shape: number[] = [data.length]): NdArray<D> {
  if (shape.length < 1 || shape.length > 4) throw new Error(`arrays of ${shape.length} dimensions are not supported`);
  const stride = shape.map((_, axis) => shape.slice(axis + 1).reduce((product, size) => product * size, 1));
  const [s0, s1 = 0, s2 = 0, s3 = 0] = stride;
  const at = (a: number, b = 0, c = 0, d = 0) => a * s0 + b * s1 + c * s2 + d * s3;
  const setters: ((...args: number[]) => number)[] = [
    (a, v) => (data[at(a)] = v),
    (a, b, v) => (data[at(a, b)] = v),
    (a, b, c, v) => (data[at(a, b, c)] = v),
    (a, b, c, d, v) => (data[at(a, b, c, d)] = v),
  ];
  return {
    data,
    shape,
    stride,
    get: (a: number, b?: number, c?: number, d?: number) => data[at(a, b, c, d)],
    set: setters[shape.length - 1],
  };
}

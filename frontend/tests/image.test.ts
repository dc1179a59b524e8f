import { describe, expect, it } from 'vitest';
import { dataUrlToBase64 } from '../src/lib/image';

describe('dataUrlToBase64', () => {
  it.each([
    ['data:image/png;base64,iVBORw0KGgo=', 'iVBORw0KGgo='],
    ['iVBORw0KGgo=', 'iVBORw0KGgo='],
    ['data:text/plain,a,b', 'a,b'],
    ['', ''],
  ])('%s → %s', (text, expected) => {
    expect(dataUrlToBase64(text)).toBe(expected);
  });
});

import { byKey, otherKeys } from 'virtual:field-limits';
import type { CommandRejection } from './transport';

/** How many characters the native side stores under `key` (a record field or an argument key). */
export function limitOf(key: string): number {
  return Object.hasOwn(byKey, key) ? byKey[key] : otherKeys;
}

/** A text's length as the native side counts it: in characters (code points), not UTF-16 units. */
export function charCount(text: string): number {
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    // The first half of a surrogate pair counts; the second does not.
    if (unit < 0xdc00 || unit > 0xdfff) count++;
  }
  return count;
}

// The native side's words for a text past its limit: "<key> is longer than <limit> characters".
const TOO_LONG = /^(\w+) is longer than (\d+) characters$/;

/** The field and limit a refusal names when it refused a text past its limit. */
export function tooLongField(rejection: Pick<CommandRejection, 'code' | 'detail'>): { key: string; limit: number } | undefined {
  if (rejection.code !== 'E_PARAM') return undefined;
  const match = TOO_LONG.exec(rejection.detail);
  return match ? { key: match[1], limit: Number(match[2]) } : undefined;
}

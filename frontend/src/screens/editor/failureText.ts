import { errorMessage } from '../../bridge/errorMessage';

// The failures that speech recognition and rendering report with the native side's own words
// (ffmpeg's last lines, the recogniser's reason), for the user to act on.

function member(rejection: unknown, key: string): string {
  if (rejection === null || typeof rejection !== 'object') return '';
  const value = (rejection as Record<string, unknown>)[key];
  return typeof value === 'string' ? value : '';
}

/** The first non-empty of the failure's detail, message and code, else its text form (a plain-text rejection is its own text). */
export function failureDetail(rejection: unknown): string {
  return member(rejection, 'detail') || member(rejection, 'message') || member(rejection, 'code') || String(rejection);
}

/**
 * The translated message of the failure's code (else of `fallbackKey`), then ": " and its detail
 * when it has one.
 */
export function messageWithDetail(rejection: unknown, fallbackKey?: string): string {
  const detail = typeof rejection === 'string' ? rejection : member(rejection, 'detail');
  const message = errorMessage(rejection, fallbackKey);
  return detail ? `${message}: ${detail}` : message;
}

import { t } from '../i18n/useT';
import { asRejection } from './transport';

/**
 * The translated message of a failed call: the text of "errors.<code>" where a table holds
 * it, else the screen's fallback. A dispatch failure has no code and gets the fallback.
 */
export function errorMessage(failure: unknown, fallbackKey = 'errors.unknown'): string {
  const { code } = asRejection(failure);
  return t(code ? [`errors.${code}`, fallbackKey] : fallbackKey);
}

/** That message, then ": " and the failure's own detail when it has one: beside the code's text, never instead of it. */
export function errorWithDetail(failure: unknown, fallbackKey = 'errors.unknown'): string {
  const detail = asRejection(failure).detail.trim();
  const message = errorMessage(failure, fallbackKey);
  return detail ? `${message}: ${detail}` : message;
}

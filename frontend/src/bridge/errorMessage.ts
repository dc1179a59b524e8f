import { t } from '../i18n/useT';
import { tooLongField } from './fieldLimits';
import { asRejection } from './transport';

/**
 * The translated message of a failed call: a text refused for its length names the field and
 * its limit; otherwise the text of "errors.<code>" where a table holds it, else the screen's
 * fallback. A dispatch failure has no code and gets the fallback.
 */
export function errorMessage(failure: unknown, fallbackKey = 'errors.unknown'): string {
  const rejection = asRejection(failure);
  const tooLong = tooLongField(rejection);
  if (tooLong) {
    const field = t(`limits.fields.${tooLong.key}`, { default: tooLong.key });
    return t('limits.tooLong', { values: { field, limit: tooLong.limit } });
  }
  const { code } = rejection;
  return t(code ? [`errors.${code}`, fallbackKey] : fallbackKey);
}

/** That message, then ": " and the failure's own detail when it has one: beside the code's text, never instead of it. */
export function errorWithDetail(failure: unknown, fallbackKey = 'errors.unknown'): string {
  const rejection = asRejection(failure);
  const message = errorMessage(rejection, fallbackKey);
  // A length refusal's message already says all its detail does.
  const detail = tooLongField(rejection) ? '' : rejection.detail.trim();
  return detail ? `${message}: ${detail}` : message;
}

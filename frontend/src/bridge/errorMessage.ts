import { t } from '../i18n/useT';

/** The "code" of a command's own failure; a plain-text (dispatch) rejection has none. */
export function rejectionCode(rejection: unknown): string | undefined {
  return rejection !== null && typeof rejection === 'object' && typeof (rejection as { code?: unknown }).code === 'string'
    ? (rejection as { code: string }).code
    : undefined;
}

/**
 * The translated message of a rejected call: the text of "errors.<code>" where a table holds
 * it, else the screen's fallback.
 */
export function errorMessage(rejection: unknown, fallbackKey = 'errors.unknown'): string {
  const code = rejectionCode(rejection);
  return t(code ? [`errors.${code}`, fallbackKey] : fallbackKey);
}

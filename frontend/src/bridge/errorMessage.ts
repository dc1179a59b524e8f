import { t } from '../i18n/useT';

/**
 * The translated message of a rejected call: the text of "errors.<code>" where a table holds
 * it, else the screen's fallback. A plain-text (dispatch) rejection has no code.
 */
export function errorMessage(rejection: unknown, fallbackKey = 'errors.unknown'): string {
  const code =
    rejection !== null && typeof rejection === 'object' && typeof (rejection as { code?: unknown }).code === 'string'
      ? (rejection as { code: string }).code
      : undefined;
  return t(code ? [`errors.${code}`, fallbackKey] : fallbackKey);
}

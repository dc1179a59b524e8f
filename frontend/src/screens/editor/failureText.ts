import { errorWithDetail } from '../../bridge/errorMessage';
import type { CommandRejection } from '../../bridge/transport';

// The failures that speech recognition and rendering report with the native side's own words
// (ffmpeg's line naming the cause, the recogniser's reason): shown beside the code's text, never instead of it.

/**
 * The translated text of the failure's code (else of `fallbackKey`), then ": " and its detail
 * when it has one.
 */
export function messageWithDetail(rejection: CommandRejection, fallbackKey?: string): string {
  return errorWithDetail(rejection, fallbackKey);
}

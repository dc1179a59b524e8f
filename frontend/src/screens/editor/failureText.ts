import { errorWithDetail } from '../../bridge/errorMessage';
import type { CommandRejection } from '../../bridge/transport';

// The failures that speech recognition and rendering report with the native side's own words
// (ffmpeg's last lines, the recogniser's reason): shown beside the code's text, never instead of it.

/** The failure's detail as the native side words it (a dispatch failure's own text). */
export function failureDetail(rejection: CommandRejection): string {
  return rejection.detail.trim();
}

/** The translated text of the failure's code, then ": " and its detail when it has one. */
export function messageWithDetail(rejection: CommandRejection): string {
  return errorWithDetail(rejection);
}

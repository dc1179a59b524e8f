/**
 * The journeys' one time limit: every wait (for the page, a task, a render, a process) ends on
 * what it checks or here, never sooner on a limit of its own, so a journey passes on a loaded
 * two-core machine as on an idle one. Long enough for the longest step a journey waits on (a
 * render through the real ffmpeg).
 */
export const UI_MS = 240_000;

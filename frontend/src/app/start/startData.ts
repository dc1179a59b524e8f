/** What the built page tells its start script, in a data block of the page's head. */
export interface StartData {
  /** The program's module, started by the start script. */
  main: string;
  /** The sign-in screen's chunks, fetched beside the program's module. */
  chunks: string[];
  /** By language, the face files the pre-painted sign-in screen draws with beyond those the page names itself. */
  faces: Record<string, string[]>;
}

export const START_DATA_ID = 'start-data';

export const readStartData = (): StartData => JSON.parse(document.getElementById(START_DATA_ID)?.textContent ?? '') as StartData;

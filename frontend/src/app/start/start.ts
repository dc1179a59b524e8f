import { takeHandedKey } from '../../bridge/pageKey';
import { languageStore } from '../../i18n/language';
import { afterPaint } from '../../lib/afterPaint';
import { removePrepaint, showPrepaint } from '../../lib/prepaint';
import { preparePrepaintedForm } from '../../screens/login/prepaintedForm';
import { signInFirst } from '../firstScreen';
import { countKeysSeen } from '../inputSettled';
import { readStartData, type StartData } from './startData';

/*
 * The page's first script, run from its head before the body is parsed. When the sign-in
 * screen comes first it shows the page's own copy of it in the user's language, painted in the
 * page's first frame, and starts the program only once that frame is on screen: the program's
 * screen then takes the copy's place, with whatever was typed.
 */

/** Asks for files ahead of their use: the page's own ask for them then takes what arrived. */
function preload(files: string[], attrs: Partial<HTMLLinkElement>) {
  for (const href of files) document.head.append(Object.assign(document.createElement('link'), { href, ...attrs }));
}

function startProgram({ main, chunks }: StartData) {
  preload(chunks, { rel: 'modulepreload' });
  void import(/* @vite-ignore */ main);
}

// The key the server handed over is kept before anything else runs: an address moved while the
// program is still on its way (a link, a bookmark, a busy machine) would otherwise take it away.
takeHandedKey();
countKeysSeen();
const data = readStartData();
if (signInFirst()) {
  const { lang } = languageStore.getState();
  // Font files are fetched without credentials, as the style sheet's faces ask for them.
  preload(data.faces[lang] ?? [], { rel: 'preload', as: 'font', type: 'font/woff2', crossOrigin: 'anonymous' });
  document.addEventListener(
    'DOMContentLoaded',
    () => {
      const card = showPrepaint(lang);
      if (!card) return startProgram(data);
      preparePrepaintedForm(card);
      void afterPaint().then(() => startProgram(data));
    },
    { once: true },
  );
} else {
  // The program's module looks for its root element, which follows this script.
  document.addEventListener(
    'DOMContentLoaded',
    () => {
      removePrepaint();
      startProgram(data);
    },
    { once: true },
  );
}

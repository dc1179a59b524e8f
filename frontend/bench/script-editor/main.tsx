// A page with only the script editor, sized like the episode editor, for bench/script-editor.mjs.
// It offers the driver hooks to load a script, scroll to a line, read the text the editor
// emitted, time the next keystroke until the frame that shows it has been painted, and compare
// where the layer and the field draw the caret's line.
import { useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { ScriptEditor } from '../../src/screens/episodes/ScriptEditor';
import '../../src/app/theme.css';
import '../../src/app/fullFont.css';

const NAMES = ['林夏', '林夏雪', '周屿', '沈默', '阿明', 'Lin Xia', 'Zhou Yu'];
const LINE_PX = 20;
const PAD_PX = 12;

declare global {
  interface Window {
    benchLoad(text: string): Promise<void>;
    benchScrollToLine(line: number): Promise<{ x: number; y: number }>;
    benchText(): string;
    benchPageRows(): number;
    benchArm(): void;
    benchLatency: Promise<number>;
    benchAlignment(): { line: number; topError: number; leftError: number; sameText: boolean };
  }
}

let load: (text: string) => void = () => {};
let current = '';
// "?bare" shows a plain text field of the same size and font instead, for the floor of the
// browser and the machine the figures are taken on.
const bare = new URLSearchParams(location.search).has('bare');

function Bench() {
  const [value, setValue] = useState('');
  useEffect(() => {
    load = setValue;
  }, []);
  useEffect(() => {
    current = value;
  }, [value]);
  return (
    <div style={{ width: 1000, height: 700, display: 'flex', padding: 16 }}>
      {bare ? (
        <textarea
          value={value}
          onChange={(event) => setValue(event.target.value)}
          wrap="off"
          spellCheck={false}
          className="min-h-0 flex-1 resize-none p-3 font-mono text-[12.5px] leading-[1.6]"
        />
      ) : (
        <ScriptEditor value={value} onChange={setValue} names={NAMES} placeholder="写下本集剧本…" className="min-h-0 flex-1" />
      )}
    </div>
  );
}

createRoot(document.getElementById('root')!).render(<Bench />);

const field = () => document.querySelector('textarea')!;
// The box that scrolls the editor: field, layer and gutter all move with it.
const scroller = () => (bare ? field() : field().parentElement!.parentElement!.parentElement!);
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

window.benchLoad = async (text) => {
  load(text);
  await nextFrame();
  await nextFrame();
};

window.benchText = () => current;

// Lines that PageDown moves by: the view's height in lines, less one.
window.benchPageRows = () => Math.floor(scroller().clientHeight / LINE_PX) - 1;

// Scrolls the line into the middle of the view; returns a point just right of its end.
window.benchScrollToLine = async (line) => {
  const box = scroller();
  box.scrollTop = Math.max(0, line * LINE_PX - box.clientHeight / 2);
  await nextFrame();
  await nextFrame();
  const rect = box.getBoundingClientRect();
  return { x: rect.right - 40, y: rect.top + PAD_PX + line * LINE_PX - box.scrollTop + LINE_PX / 2 };
};

// From the key's own time stamp to the end of the first frame drawn after the edit.
window.benchArm = () => {
  window.benchLatency = new Promise((resolve) => {
    const el = field();
    el.addEventListener(
      'keydown',
      (down) => {
        el.addEventListener(
          'input',
          () =>
            requestAnimationFrame(() => {
              const channel = new MessageChannel();
              channel.port1.onmessage = () => resolve(performance.now() - down.timeStamp);
              channel.port2.postMessage(null);
            }),
          { once: true },
        );
      },
      { once: true },
    );
  });
};

// Where the layer draws the caret's line, against where the field draws it. The field holds a
// window of the script and sits at its first line's place.
window.benchAlignment = () => {
  const el = field();
  const held = el.value.split('\n');
  const row = el.value.slice(0, el.selectionStart).split('\n').length - 1;
  const line = row + Math.round(parseFloat(el.style.top) / LINE_PX);
  const box = el.getBoundingClientRect();
  const lines = el.previousElementSibling as HTMLElement;
  const first = Math.round((parseFloat(lines.style.top) - PAD_PX) / LINE_PX);
  const drawn = lines.children[line - first] as HTMLElement;
  const rect = drawn.getBoundingClientRect();
  return {
    line,
    topError: rect.top - (box.top + el.clientTop + PAD_PX + row * LINE_PX),
    leftError: rect.left - (box.left + el.clientLeft + PAD_PX),
    sameText: drawn.textContent === held[row],
  };
};

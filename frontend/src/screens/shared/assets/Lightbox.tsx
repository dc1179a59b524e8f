/** A picture over the whole window, at most the window's size; any click closes it. */
export function Lightbox({ src, shade = 0.8, onClose }: { src: string; shade?: number; onClose: () => void }) {
  return (
    <div
      role="presentation"
      data-lightbox
      onClick={onClose}
      className="fixed inset-0 z-[60] flex items-center justify-center"
      style={{ background: `rgba(0,0,0,${shade})` }}
    >
      <img src={src} alt="" draggable={false} className="max-h-full max-w-full object-contain" />
    </div>
  );
}

import { useEffect, useState } from 'react';

const QR_WIDTH_PX = 240;

/** The text as a QR code image (a data URL), drawn in the page; null until ready or when drawing fails. */
export function useQrImage(text: string): string | null {
  const [image, setImage] = useState<{ text: string; url: string } | null>(null);
  useEffect(() => {
    let alive = true;
    // The encoder loads on first use only.
    import('qrcode')
      .then((qr) => qr.toDataURL(text, { width: QR_WIDTH_PX, margin: 1 }))
      .then((url) => alive && setImage({ text, url }))
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, [text]);
  return image?.text === text ? image.url : null;
}

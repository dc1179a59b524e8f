import { useState, type ReactNode } from 'react';

export interface MediaThumbProps {
  /** A URL the page may load (see mediaSrc); empty while it is not known. */
  src: string;
  kind?: 'image' | 'video';
  alt?: string;
  /** Shown while there is no source and when the media fails to load. */
  fallback?: ReactNode;
  className?: string;
}

/** A stored or remote image or video frame; a missing or broken source shows the fallback. */
export function MediaThumb({ src, kind = 'image', alt = '', fallback = null, className = '' }: MediaThumbProps) {
  const [failed, setFailed] = useState('');
  if (!src || failed === src) return <>{fallback}</>;
  const onError = () => setFailed(src);
  return kind === 'video' ? (
    <video src={src} muted playsInline preload="metadata" onError={onError} className={`object-cover ${className}`} />
  ) : (
    <img src={src} alt={alt} draggable={false} loading="lazy" onError={onError} className={`object-cover ${className}`} />
  );
}

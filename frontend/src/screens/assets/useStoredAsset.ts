import { useState } from 'react';
import type { Asset } from '../../bridge/api/asset';

/**
 * The asset as last stored: the page's copy as it is read again, or a newer record a command
 * here returned (new references, an avatar from an image set, a new version) until the page's
 * copy has caught up with it.
 */
export function useStoredAsset(asset: Asset): [Asset, (returned: Asset) => void] {
  const [returned, setReturned] = useState<Asset | null>(null);
  return [returned && returned.updated_at >= asset.updated_at ? returned : asset, setReturned];
}

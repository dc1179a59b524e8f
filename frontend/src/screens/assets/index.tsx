import { PlaceholderPage } from '../shared/PlaceholderPage';

/** Route "/p/:projectId/assets" (placeholder until the screen is built). */
export default function AssetsPage() {
  return <PlaceholderPage titleKey="nav.assets" />;
}

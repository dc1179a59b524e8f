import { PlaceholderPage } from '../shared/PlaceholderPage';

/** Route "/p/:projectId/editor" (placeholder until the screen is built). */
export default function EditorPage() {
  return <PlaceholderPage titleKey="nav.editor" />;
}

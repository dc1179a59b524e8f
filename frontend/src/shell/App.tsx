import { Suspense, useEffect } from 'react';
import { HashRouter, Navigate, Route, Routes } from 'react-router-dom';
import { ConfirmDialog } from './ConfirmDialog';
import { PlaceholderPage } from './PlaceholderPage';
import { RouteGuard } from './RouteGuard';
import { getAvailableUpdate } from './updater';
import { installWindowBehaviour } from './windowBehaviour';
import { lazyPage } from './lazyPage';

// Each page is its own chunk, fetched when its route is first shown.
export const LoginPage = lazyPage(() => import('../screens/login/LoginPage'));
export const HomePage = lazyPage(() => import('../screens/home/HomePage'));
const SettingsFrame = lazyPage(() => import('./SettingsFrame'));
const ProjectLayout = lazyPage(() => import('../screens/project/ProjectLayout'));

const SILENT_UPDATE_CHECK_MS = 3000;

const projectSections = [
  ['assets', 'nav.assets'],
  ['episodes', 'nav.episodes'],
  ['shots', 'nav.shots'],
  ['editor', 'nav.editor'],
  ['tasks', 'nav.tasks'],
] as const;

export function App() {
  useEffect(() => {
    const removeWindowBehaviour = installWindowBehaviour();
    const updateTimer = setTimeout(() => void getAvailableUpdate(), SILENT_UPDATE_CHECK_MS);
    return () => {
      clearTimeout(updateTimer);
      removeWindowBehaviour();
    };
  }, []);

  return (
    <HashRouter>
      <Suspense fallback={null}>
        <Routes>
          <Route path="/login" element={<LoginPage />} />
          <Route element={<RouteGuard />}>
            <Route path="/" element={<HomePage />} />
            <Route path="/settings" element={<SettingsFrame />} />
            <Route path="/p/:projectId" element={<ProjectLayout />}>
              <Route index element={<PlaceholderPage titleKey="nav.workbench" />} />
              {projectSections.map(([path, titleKey]) => (
                <Route key={path} path={path} element={<PlaceholderPage titleKey={titleKey} />} />
              ))}
            </Route>
          </Route>
          <Route path="*" element={<Navigate to="/" replace />} />
        </Routes>
      </Suspense>
      <ConfirmDialog />
    </HashRouter>
  );
}

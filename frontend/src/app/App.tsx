import { Suspense, useEffect } from 'react';
import { HashRouter, Navigate, Route, Routes } from 'react-router-dom';
import { getAvailableUpdate } from '../bridge/updater';
import { ConfirmLayer, ToastLayer } from './Overlays';
import { RouteGuard } from './RouteGuard';
import { HomePage, LoginPage, ProjectLayout, projectSections, SettingsPage } from './routes';
import { installWindowBehaviour } from './windowBehaviour';

const SILENT_UPDATE_CHECK_MS = 3000;
/** Late enough not to compete with the first screen's own loading. */
const CUTOUT_PRELOAD_MS = 4000;

export function App() {
  useEffect(() => {
    const removeWindowBehaviour = installWindowBehaviour();
    const updateTimer = setTimeout(() => void getAvailableUpdate(), SILENT_UPDATE_CHECK_MS);
    const cutoutTimer = setTimeout(
      () => void import('../lib/cutout').then(({ preloadCutout }) => preloadCutout()).catch(() => undefined),
      CUTOUT_PRELOAD_MS,
    );
    return () => {
      clearTimeout(updateTimer);
      clearTimeout(cutoutTimer);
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
            <Route path="/settings" element={<SettingsPage />} />
            <Route path="/p/:projectId" element={<ProjectLayout sections={projectSections} />}>
              {projectSections.map(({ path, page: Page }) =>
                path ? <Route key={path} path={path} element={<Page />} /> : <Route key="index" index element={<Page />} />,
              )}
            </Route>
          </Route>
          <Route path="*" element={<Navigate to="/" replace />} />
        </Routes>
      </Suspense>
      <ToastLayer />
      <ConfirmLayer />
    </HashRouter>
  );
}

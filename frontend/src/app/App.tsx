import { Suspense, useEffect, useLayoutEffect, type ReactElement } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { HashRouter, Navigate, Route, Routes } from 'react-router-dom';
import { getAvailableUpdate } from '../bridge/updater';
import { keepWritesAsPageGoes } from '../bridge/writesAcrossPages';
import { installCloseAnswer } from './closeAnswer';
import { ConnectionNotice } from './ConnectionNotice';
import { QuestionLayer, RenderEndLayer, ToastLayer } from './Overlays';
import { RouteErrorBoundary } from './RouteErrorBoundary';
import { resumeHeldSaves } from './resumedSaves';
import { RouteGuard } from './RouteGuard';
import { HomePage, LoginPage, ProjectLayout, projectSections, SettingsPage } from './routes';
import { tellUnfinishedRenders } from './unfinishedRenders';
import { installWindowBehaviour } from './windowBehaviour';
import { listenBeforeRouter } from '../screens/shared/useLeaveGuard';

const SILENT_UPDATE_CHECK_MS = 3000;
/** Late enough not to compete with the first screen's own loading. */
const CUTOUT_PRELOAD_MS = 4000;

// Each page fails on its own: a section's failure keeps the project frame and its navigation.
const guarded = (page: ReactElement) => <RouteErrorBoundary>{page}</RouteErrorBoundary>;

/**
 * Placed before the router: its layout effect runs before the router's, so the screens' guard
 * hears the browser's history moves first.
 */
function HistoryGuardFirst() {
  useLayoutEffect(() => listenBeforeRouter(), []);
  return null;
}

export function App() {
  const client = useQueryClient();
  useEffect(() => {
    const removeWindowBehaviour = installWindowBehaviour();
    const removeCloseAnswer = installCloseAnswer();
    const removeKeptWrites = keepWritesAsPageGoes();
    resumeHeldSaves(client);
    void tellUnfinishedRenders();
    const updateTimer = setTimeout(() => void getAvailableUpdate(), SILENT_UPDATE_CHECK_MS);
    const cutoutTimer = setTimeout(
      () => void import('../lib/cutout').then(({ preloadCutout }) => preloadCutout()).catch(() => undefined),
      CUTOUT_PRELOAD_MS,
    );
    return () => {
      clearTimeout(updateTimer);
      clearTimeout(cutoutTimer);
      removeWindowBehaviour();
      removeCloseAnswer();
      removeKeptWrites();
    };
  }, [client]);

  return (
    <>
      <HistoryGuardFirst />
      <HashRouter>
        <Suspense fallback={null}>
          <Routes>
            <Route path="/login" element={guarded(<LoginPage />)} />
            <Route element={<RouteGuard />}>
              <Route path="/" element={guarded(<HomePage />)} />
              <Route path="/settings" element={guarded(<SettingsPage />)} />
              <Route path="/p/:projectId" element={guarded(<ProjectLayout sections={projectSections} />)}>
                {projectSections.map(({ path, page: Page }) =>
                  path ? (
                    <Route key={path} path={path} element={guarded(<Page />)} />
                  ) : (
                    <Route key="index" index element={guarded(<Page />)} />
                  ),
                )}
              </Route>
            </Route>
            <Route path="*" element={<Navigate to="/" replace />} />
          </Routes>
        </Suspense>
        <ToastLayer />
        <ConnectionNotice />
        <RenderEndLayer />
        <QuestionLayer />
      </HashRouter>
    </>
  );
}

import { useStore } from 'zustand';
import { Navigate, Outlet } from 'react-router-dom';
import { sessionStore } from '../stores/session';

/** Signed out: every guarded route goes to the sign-in screen, replacing the history entry. */
export function RouteGuard() {
  const user = useStore(sessionStore, (s) => s.user);
  return user ? <Outlet /> : <Navigate to="/login" replace />;
}

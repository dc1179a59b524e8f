import { useNavigate } from 'react-router-dom';
import { coreApi } from '../../bridge/api';
import { useT } from '../../i18n/useT';
import { Button } from '../../shell/ui';
import { sessionStore } from '../../stores/session';

/** Signs out: the native side always drops its tokens; a rejected call leaves the page as it is. */
export function LogoutButton() {
  const t = useT();
  const navigate = useNavigate();
  async function logout() {
    try {
      await coreApi.authLogout();
    } catch {
      return;
    }
    sessionStore.getState().logout();
    navigate('/login', { replace: true });
  }
  return (
    <Button variant="danger" onClick={logout}>
      {t('settings.logout')}
    </Button>
  );
}

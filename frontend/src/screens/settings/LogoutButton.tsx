import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { authApi } from '../../bridge/api';
import { forgetAccount } from '../../bridge/hooks';
import { useCommand } from '../../bridge/useCommand';
import { useT } from '../../i18n/useT';
import { sessionStore } from '../../stores/session';
import { Button } from '../../ui';

/** Signs out: the native side always drops its tokens; a rejected call leaves the page as it is. */
export function LogoutButton() {
  const t = useT();
  const navigate = useNavigate();
  const client = useQueryClient();
  const logout = useCommand(authApi.authLogout, {
    errorKey: null,
    onSuccess: () => {
      sessionStore.getState().logout();
      forgetAccount(client);
      navigate('/login', { replace: true });
    },
  });
  return (
    <Button variant="danger" className="shrink-0 whitespace-nowrap" onClick={() => void logout.run()}>
      {t('settings.logout')}
    </Button>
  );
}

import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { authApi } from '../../bridge/api';
import { forgetAccount } from '../../bridge/hooks/auth';
import { useCommand } from '../../bridge/useCommand';
import { useT } from '../../i18n/useT';
import { sessionStore } from '../../stores/session';
import { showToast } from '../../stores/toast';
import { emailName } from '../shared/accountModel';
import { forgetLogin, readRememberedLogin, rememberLogin } from './rememberedLogin';

export type LoginMode = 'login' | 'register' | 'forgot';

const MIN_PASSWORD = 8;
const CODE_LENGTH = 6;

/** Digits only, at most six, whether typed or pasted. */
export const cleanCode = (text: string): string => text.replace(/\D/g, '').slice(0, CODE_LENGTH);

/** The display name: the trimmed nickname, else the e-mail before its first "@". */
export const displayName = (nickname: string, email: string): string => nickname.trim() || emailName(email);

/** The state and actions of the sign-in card; created afresh each time the screen is shown. */
export function useLoginForm() {
  const t = useT();
  const navigate = useNavigate();
  const client = useQueryClient();
  const [remembered] = useState(readRememberedLogin);
  const [mode, setModeState] = useState<LoginMode>('login');
  const [email, setEmail] = useState(remembered?.email ?? '');
  const [nickname, setNickname] = useState('');
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(remembered !== null);
  const [code, setCodeState] = useState('');
  const [codeSent, setCodeSent] = useState(false);

  function setMode(next: LoginMode) {
    setModeState(next);
    setCodeState('');
    setCodeSent(false);
    setPassword('');
  }

  function enter() {
    if (remember) rememberLogin(email);
    else forgetLogin();
    sessionStore.getState().setCloudUser(displayName(nickname, email));
    forgetAccount(client);
    navigate('/', { replace: true });
  }

  // A refused password reads as the sign-in failure, not as the service's general authentication failure.
  const refused = { errorKey: 'login.loginFailed', codeKeys: { E_AUTH: 'login.loginFailed' } };
  const login = useCommand(authApi.authLogin, { successKey: 'login.loggedIn', ...refused, onSuccess: enter });
  const register = useCommand(authApi.authRegister, { successKey: 'login.registered', ...refused, onSuccess: enter });
  const forgot = useCommand(authApi.authForgot, { successKey: 'login.codeSent', onSuccess: () => setCodeSent(true) });
  const reset = useCommand(authApi.authReset, {
    successKey: 'login.resetDone',
    errorKey: 'login.codeInvalid',
    onSuccess: () => setMode('login'),
  });

  function submit() {
    if (!email.includes('@') || password.length < MIN_PASSWORD) {
      showToast(t('errors.E_PARAM'), 'error');
      return;
    }
    if (mode === 'register') void register.run(email, password, nickname.trim() || undefined);
    else void login.run(email, password);
  }

  function sendCode() {
    if (!email.includes('@')) {
      showToast(t('login.emailNeeded'), 'warning');
      return;
    }
    void forgot.run(email);
  }

  function resetPassword() {
    if (code.length !== CODE_LENGTH || password.length < MIN_PASSWORD) {
      showToast(t('errors.E_PARAM'), 'error');
      return;
    }
    void reset.run(email, code, password);
  }

  // One call at a time: every button of the card waits for the running one.
  const busy = login.pending || register.pending || forgot.pending || reset.pending;

  return {
    mode,
    setMode,
    email,
    setEmail,
    nickname,
    setNickname,
    password,
    setPassword,
    remember,
    setRemember,
    code,
    setCode: (text: string) => setCodeState(cleanCode(text)),
    codeSent,
    busy,
    submit,
    sendCode,
    resetPassword,
  };
}

export type LoginForm = ReturnType<typeof useLoginForm>;

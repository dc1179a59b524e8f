import { useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { coreApi } from '../../bridge/api';
import { errorMessage } from '../../bridge/errorMessage';
import { useT } from '../../i18n/useT';
import { sessionStore } from '../../stores/session';
import { showToast } from '../../stores/toast';
import { forgetLogin, readRememberedLogin, rememberLogin } from './rememberedLogin';

export type LoginMode = 'login' | 'register' | 'forgot';

const MIN_PASSWORD = 8;
const CODE_LENGTH = 6;

/** Digits only, at most six, whether typed or pasted. */
export const cleanCode = (text: string): string => text.replace(/\D/g, '').slice(0, CODE_LENGTH);

/** The display name: the trimmed nickname, else the e-mail before its first "@". */
export const displayName = (nickname: string, email: string): string => nickname.trim() || email.split('@')[0];

/** The state and actions of the sign-in card; created afresh each time the screen is shown. */
export function useLoginForm() {
  const t = useT();
  const navigate = useNavigate();
  const [remembered] = useState(readRememberedLogin);
  const [mode, setModeState] = useState<LoginMode>('login');
  const [email, setEmail] = useState(remembered?.email ?? '');
  const [nickname, setNickname] = useState('');
  const [password, setPassword] = useState('');
  const [remember, setRemember] = useState(remembered !== null);
  const [code, setCodeState] = useState('');
  const [codeSent, setCodeSent] = useState(false);
  const [busy, setBusy] = useState(false);

  function setMode(next: LoginMode) {
    setModeState(next);
    setCodeState('');
    setCodeSent(false);
    setPassword('');
  }

  async function submit() {
    if (!email.includes('@') || password.length < MIN_PASSWORD) {
      showToast(t('errors.E_PARAM'), 'error');
      return;
    }
    setBusy(true);
    try {
      if (mode === 'register') {
        await coreApi.authRegister(email, password, nickname.trim() || undefined);
        showToast(t('login.registered'), 'success');
      } else {
        await coreApi.authLogin(email, password);
        showToast(t('login.loggedIn'), 'success');
      }
      if (remember) rememberLogin(email);
      else forgetLogin();
      sessionStore.getState().setCloudUser(displayName(nickname, email));
      navigate('/', { replace: true });
    } catch (failure) {
      showToast(errorMessage(failure, 'login.loginFailed'), 'error');
    } finally {
      setBusy(false);
    }
  }

  async function sendCode() {
    if (!email.includes('@')) {
      showToast(t('login.emailNeeded'), 'warning');
      return;
    }
    setBusy(true);
    try {
      await coreApi.authForgot(email);
      setCodeSent(true);
      showToast(t('login.codeSent'), 'success');
    } catch (failure) {
      showToast(errorMessage(failure), 'error');
    } finally {
      setBusy(false);
    }
  }

  async function resetPassword() {
    if (code.length !== CODE_LENGTH || password.length < MIN_PASSWORD) {
      showToast(t('errors.E_PARAM'), 'error');
      return;
    }
    setBusy(true);
    try {
      await coreApi.authReset(email, code, password);
      showToast(t('login.resetDone'), 'success');
      setMode('login');
    } catch (failure) {
      showToast(errorMessage(failure, 'login.codeInvalid'), 'error');
    } finally {
      setBusy(false);
    }
  }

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

import type { KeyboardEvent } from 'react';
import { useT } from '../../i18n/useT';
import { Button, Input } from '../../ui';
import type { LoginForm, LoginMode } from './useLoginForm';

const onEnter = (action: () => void) => (e: KeyboardEvent) => {
  if (e.key === 'Enter') action();
};

const linkClass = 'text-[12px] text-t3 hover:text-accent';

function Divider() {
  return <div className="my-4 h-px bg-line" />;
}

function EmailInput({ form, autoFocus }: { form: LoginForm; autoFocus?: boolean }) {
  const t = useT();
  return (
    <Input
      autoFocus={autoFocus}
      type="email"
      name="email"
      placeholder={t('login.email')}
      value={form.email}
      onChange={(e) => form.setEmail(e.target.value)}
    />
  );
}

/** The password field; Enter runs `onEnterKey`. */
function PasswordInput({
  form,
  name,
  placeholder,
  onEnterKey,
}: {
  form: LoginForm;
  name: string;
  placeholder: string;
  onEnterKey: () => void;
}) {
  return (
    <Input
      type="password"
      name={name}
      placeholder={placeholder}
      value={form.password}
      onChange={(e) => form.setPassword(e.target.value)}
      onKeyDown={onEnter(onEnterKey)}
    />
  );
}

function ModeLink({ form, mode, label }: { form: LoginForm; mode: LoginMode; label: string }) {
  return (
    <button type="button" className={linkClass} onClick={() => form.setMode(mode)}>
      {label}
    </button>
  );
}

/** The form's submit button and, below a line, the way to the other form. */
function SubmitAndSwitch({ form, label, to, toLabel }: { form: LoginForm; label: string; to: LoginMode; toLabel: string }) {
  return (
    <>
      <Button className="w-full" disabled={form.busy} onClick={form.submit}>
        {label}
      </Button>
      <Divider />
      <div className="text-center">
        <ModeLink form={form} mode={to} label={toLabel} />
      </div>
    </>
  );
}

function SignInForm({ form }: { form: LoginForm }) {
  const t = useT();
  return (
    <div className="space-y-3">
      <EmailInput form={form} autoFocus />
      <PasswordInput form={form} name="password" placeholder={t('login.password')} onEnterKey={form.submit} />
      <div className="flex items-center justify-between">
        <label className="flex cursor-pointer items-center gap-2 text-[12px] text-t3">
          <input
            type="checkbox"
            name="remember"
            checked={form.remember}
            onChange={(e) => form.setRemember(e.target.checked)}
            className="h-3.5 w-3.5 accent-accent [color-scheme:dark]"
          />
          {t('login.remember')}
        </label>
        <ModeLink form={form} mode="forgot" label={t('login.forgot')} />
      </div>
      <SubmitAndSwitch form={form} label={t('login.submit')} to="register" toLabel={t('login.toRegister')} />
    </div>
  );
}

function RegisterForm({ form }: { form: LoginForm }) {
  const t = useT();
  return (
    <div className="space-y-3">
      <EmailInput form={form} />
      <Input
        name="nickname"
        maxLength={40}
        placeholder={t('login.nickname')}
        value={form.nickname}
        onChange={(e) => form.setNickname(e.target.value)}
      />
      <PasswordInput
        form={form}
        name="password"
        placeholder={`${t('login.password')} (${t('login.passwordHint')})`}
        onEnterKey={form.submit}
      />
      <p className="text-[12px] text-accent">{t('login.registerHint')}</p>
      <SubmitAndSwitch form={form} label={t('login.register')} to="login" toLabel={t('login.toLogin')} />
    </div>
  );
}

function ForgotForm({ form }: { form: LoginForm }) {
  const t = useT();
  return (
    <div className="space-y-3">
      <h2 className="text-[15px] font-bold">{t('login.forgotTitle')}</h2>
      <div className="flex gap-2">
        <EmailInput form={form} autoFocus />
        <Button variant="secondary" className="shrink-0" disabled={form.busy} onClick={form.sendCode}>
          {t('login.sendCode')}
        </Button>
      </div>
      {form.codeSent && (
        <>
          <Input
            name="code"
            inputMode="numeric"
            placeholder={t('login.code')}
            value={form.code}
            onChange={(e) => form.setCode(e.target.value)}
            className="text-center font-mono tracking-[0.4em]"
          />
          <PasswordInput form={form} name="newPassword" placeholder={t('login.newPassword')} onEnterKey={form.resetPassword} />
          <Button className="w-full" disabled={form.busy} onClick={form.resetPassword}>
            {t('login.resetSubmit')}
          </Button>
        </>
      )}
      <div className="text-center">
        <ModeLink form={form} mode="login" label={t('login.backToLogin')} />
      </div>
    </div>
  );
}

export function LoginCard({ form }: { form: LoginForm }) {
  return (
    <div className="rounded-2xl border border-line bg-card p-6" data-mode={form.mode}>
      {form.mode === 'login' && <SignInForm form={form} />}
      {form.mode === 'register' && <RegisterForm form={form} />}
      {form.mode === 'forgot' && <ForgotForm form={form} />}
    </div>
  );
}

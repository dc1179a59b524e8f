import { useLayoutEffect, useRef } from 'react';
import { useT } from '../../i18n/useT';
import { Logo } from '../../ui';
import { LoginCard } from './LoginCard';
import { takeOverPrepaintedForm } from './prepaintedForm';
import { useLoginForm } from './useLoginForm';

// The deployment's cloud service host, fixed when the front end is built.
const CLOUD_HOST: string = import.meta.env.VITE_CLOUD_HOST ?? '127.0.0.1:52380';

/** Route "/login": sign in, register, or reset a forgotten password. */
export default function LoginPage() {
  const t = useT();
  const form = useLoginForm();
  const page = useRef<HTMLDivElement>(null);
  // Before this screen is first painted, it takes the place of the copy the page painted itself.
  useLayoutEffect(() => takeOverPrepaintedForm(page.current!), []);
  return (
    <div ref={page} className="h-full overflow-y-auto" style={{ background: 'radial-gradient(ellipse at 50% -10%, #1c2233, #111216 55%)' }}>
      {/* No entrance animation: this is the program's first screen, legible in its first frame. */}
      <div className="mx-auto w-[400px] py-16">
        <header className="mb-6 flex flex-col items-center text-center">
          <Logo className="h-14 w-14 rounded-xl" />
          <h1 className="mt-3 text-[26px] font-bold">{t('brandName')}</h1>
          <p className="mt-1 font-mono text-[10px] tracking-[0.3em] text-t3 uppercase">AI FILM DIRECTOR WORKBENCH</p>
        </header>
        <LoginCard form={form} />
        <footer className="mt-6 text-center text-[11px] text-t4">
          <div>{CLOUD_HOST}</div>
          <div className="font-mono">V1.0.0</div>
        </footer>
      </div>
    </div>
  );
}

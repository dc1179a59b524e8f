import { invokeCommand as call } from '../invoke';

/** Which sign-in an account status is for, as the stored sign-in knows it without asking the service. */
export interface SignIn {
  /** The service's address. */
  service: string;
  account_id: string | null;
  /** The e-mail signed in with. */
  account_email: string | null;
}

export interface AuthStatus {
  logged_in: boolean;
  email: string | null;
  nickname: string | null;
  credits: number;
  /** Null when signed out. */
  sign_in: SignIn | null;
}

export interface EstimateOptions {
  duration_s?: number;
  resolution?: string;
  n?: number;
  chars?: number;
  quality?: string;
}

/** What a job would cost, and whether the balance covers it. */
export interface Estimate {
  credits: number;
  sufficient: boolean;
  balance: number;
}

export interface UsageDay {
  /** YYYY-MM-DD */
  day: string;
  credits: number;
}

export interface UsageSummary {
  total_calls: number;
  total_credits: number;
  items: UsageDay[];
}

/** The account: sign-in, status, estimates and usage. */
export const authApi = {
  /** Answers with the account's user id. */
  authRegister: (email: string, password: string, nickname?: string) => call<string>('auth_register', { email, password, nickname }),
  /** Answers with the account's user id. */
  authLogin: (email: string, password: string) => call<string>('auth_login', { email, password }),
  authForgot: (email: string) => call<null>('auth_forgot', { email }),
  authReset: (email: string, code: string, newPassword: string) => call<null>('auth_reset', { email, code, newPassword }),
  authLogout: () => call<null>('auth_logout'),
  authStatus: () => call<AuthStatus>('auth_status'),
  // The one wrapper that renames: duration_s travels as durationS.
  aiEstimate: (kind: string, options: EstimateOptions = {}) =>
    call<Estimate>('ai_estimate', {
      kind,
      durationS: options.duration_s,
      resolution: options.resolution,
      n: options.n,
      chars: options.chars,
      quality: options.quality,
    }),
  aiUsageSummary: (days?: number) => call<UsageSummary>('ai_usage_summary', { days }),
};

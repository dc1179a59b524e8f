/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The cloud service host shown under the sign-in card. */
  readonly VITE_CLOUD_HOST?: string;
}

/** The native side's field limits, read from its table at build time (vite-plugins/fieldLimits.ts). */
declare module 'virtual:field-limits' {
  export const byKey: Readonly<Record<string, number>>;
  export const otherKeys: number;
}

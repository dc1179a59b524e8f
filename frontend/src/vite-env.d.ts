/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** The cloud service host shown under the sign-in card. */
  readonly VITE_CLOUD_HOST?: string;
}

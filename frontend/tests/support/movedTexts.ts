import { fail } from './fakeNative';

/**
 * The native rule of a typed-text write, for fakes of the update commands: refused (nothing
 * written) when a text it sends has moved in the store from the base it was sent with and is not
 * already what is sent. A null stored text reads as empty.
 */
export function refuseMovedTexts(stored: object, patch: object, basedOn?: object): void {
  const now = stored as Record<string, unknown>;
  const sent = patch as Record<string, unknown>;
  for (const [field, base] of Object.entries(basedOn ?? {})) {
    // The members of an object field kept as JSON text (an asset's extra), each on its own base.
    if (typeof base === 'object' && base !== null) {
      refuseMovedTexts(JSON.parse((now[field] as string | null) ?? '{}') as object, (sent[field] ?? {}) as object, base);
      continue;
    }
    const held = now[field] ?? '';
    if (held !== (base ?? '') && held !== sent[field]) throw fail('E_TEXT_CHANGED', field);
  }
}

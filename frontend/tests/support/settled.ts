import { waitFor } from '@testing-library/react';
import { expect } from 'vitest';

/**
 * The control once it takes presses again: one whose action just changed under the focus
 * settles first, and a person's next deliberate press comes after that.
 */
export async function settled<E extends Element>(control: E): Promise<E> {
  await waitFor(() => expect(control).not.toHaveAttribute('aria-disabled'));
  return control;
}

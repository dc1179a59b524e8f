import { cleanup, configure } from '@testing-library/react';
import { afterEach, beforeEach } from 'vitest';
import '@testing-library/jest-dom/vitest';

// A wait ends on what it checks or with its test, never on a shorter limit of its own: a busy
// machine slows a screen, not what it comes to show.
beforeEach(({ task }) => configure({ asyncUtilTimeout: task.timeout }));

afterEach(cleanup);

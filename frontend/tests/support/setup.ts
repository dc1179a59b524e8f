import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';
import '@testing-library/jest-dom/vitest';

// Route pages load as chunks of their own; under a busy machine that can take a while.
configure({ asyncUtilTimeout: 15_000 });

afterEach(cleanup);

// @vitest-environment node
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { isActive, TASK_STATUSES } from '../src/bridge/api/task';

// The page's active states are the queue's: read from the native definition, not copied.
describe('task states', () => {
  it('are active exactly where the native queue holds them active', () => {
    const header = readFileSync(join(__dirname, '..', '..', 'src', 'queue', 'task_status.h'), 'utf8');
    const enumBody = /enum class TaskStatus \{([^}]*)\}/.exec(header);
    const activeSql = /kActiveStatusSql = "status IN \(([^)]*)\)"/.exec(header);
    expect(enumBody && activeSql, 'the status enum and its SQL test in queue/task_status.h').toBeTruthy();
    expect([...TASK_STATUSES]).toEqual(enumBody![1].split(',').map((name) => name.trim()));
    const nativeActive = [...activeSql![1].matchAll(/'(\w+)'/g)].map((m) => m[1]);
    expect(TASK_STATUSES.filter((status) => isActive(status))).toEqual(nativeActive);
  });

  it.each([null, undefined, '', 'paused', 'QUEUED'])('%j is not active', (status) => {
    expect(isActive(status)).toBe(false);
  });
});

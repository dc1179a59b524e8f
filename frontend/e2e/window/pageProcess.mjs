// The process that runs the window's page, ended from outside as a crash or the system's memory
// killer would end it.
import { readdirSync, readFileSync } from 'node:fs';

/** The WebKit web processes started by the process `pid` (the page's, and any kept spare). */
export function webProcessesOf(pid) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    let command;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'latin1');
      command = readFileSync(`/proc/${entry}/cmdline`, 'latin1').split('\0')[0];
    } catch {
      continue; // ended meanwhile
    }
    // The parent's id is the second field after the command's name in parentheses.
    const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (parent === pid && command.endsWith('WebKitWebProcess')) found.push(Number(entry));
  }
  return found;
}

// In the page: whether this page keeps `typed` for the field `field` of the record `kind.id`
// (what comes back at the next start or the next load).
export function keptInPage({ kind, id, field, typed }) {
  const prefix = `vm.kept.${kind}.${id}.${field}`;
  return Object.keys(localStorage).some((key) => key.startsWith(prefix) && (localStorage.getItem(key) ?? '').includes(typed));
}

#!/usr/bin/env bash
# scripts/with-session-bus ends the keyring daemon it started however the command ends: by
# itself, by a signal, or with the wrapper stopped or killed.
source "$(dirname "$0")/lib.sh"

command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null ||
  skip "no dbus-run-session or gnome-keyring-daemon"
wrapper="$repo/scripts/with-session-bus"
export TMPDIR="$scratch/tmp"
mkdir "$TMPDIR"

# Inside the session: note the keyring daemon (the owner of the Secret Service's name) and
# this command's own process, then do the rest.
note='dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets |
  sed -n "s/.*uint32 //p" >"$SCRATCH/daemon"; echo $$ >"$SCRATCH/command";'
export SCRATCH="$scratch"
running() {  # alive, and not a zombie waiting to be reaped
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]
}
ended() { ! running "$1"; }
noted() { [ -s "$scratch/$1" ]; }
emptied() { [ -z "$(ls -A "$1")" ]; }  # read again on every try, not once before the wait

while IFS='|' read -r name action stop expected; do
  rm -f "$scratch/daemon" "$scratch/command"
  "$wrapper" sh -c "$note $action" >/dev/null 2>&1 &
  wrapped=$!
  if [ "$stop" != - ]; then
    eventually 20 noted command || fail "$name: the command did not start"
    kill "-$stop" "$wrapped"
  fi
  status=0
  { wait "$wrapped" || status=$?; } 2>/dev/null
  check_eq "$name: exit status" "$expected" "$status"
  daemon=$(cat "$scratch/daemon" 2>/dev/null)
  if [ -z "$daemon" ]; then
    fail "$name: no keyring daemon answered inside the session"
    continue
  fi
  if [ "$stop" = - ]; then
    # The wrapper returned: its daemon is gone already.
    check "$name: the keyring daemon has ended" ended "$daemon"
  else
    check "$name: the keyring daemon ends" eventually 10 ended "$daemon"
    check "$name: the command ends" eventually 10 ended "$(cat "$scratch/command")"
  fi
  eventually 10 emptied "$TMPDIR" || fail "$name: the private keyring directory is removed (left: $(ls -A "$TMPDIR"))"
done <<'CASES'
the command succeeds|exit 0|-|0
the command fails|exit 3|-|3
the command is killed|kill -KILL $$|-|137
the wrapper is stopped|exec sleep 60|TERM|143
the wrapper is killed|exec sleep 60|KILL|137
CASES

check_eq "standard input reaches the command" "hi" "$(printf hi | "$wrapper" cat 2>/dev/null)"
status=0
"$wrapper" sh -c 'kill -INT $$; echo survived' >"$scratch/out" 2>&1 || status=$?
check_eq "the command keeps SIGINT's default" 130 "$status"
finish

# Shared by the tests of scripts/: checks that count their failures, and a copy of the
# repository's scripts in a scratch tree whose package tools are stand-ins that record their
# calls, so set-up and build can run without a network and without touching this checkout.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
failures=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-scripts-test.XXXXXX")
# Only this shell removes it: a background subshell killed before it has reset the traps it
# inherits (the run test's watchdog) would otherwise run this trap too, mid-test.
owner=$BASHPID
trap '[ "$BASHPID" != "$owner" ] || rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {  # check <what> <command...>: the command must succeed
  local what=$1
  shift
  "$@" || fail "$what"
}
check_eq() {  # check_eq <what> <expected> <actual>
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
skip() {
  echo "skipped: $*"
  exit 77
}

# Waits up to <seconds> for a command to succeed.
eventually() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# make_tree <dir>: the scripts and lock files of this checkout under <dir>, with stand-ins in
# <dir>/fake-bin for dpkg-query (everything installed), apt-get and sudo (refuse to run), npm
# (fails when FAKE_NPM_FAILS is set) and cmake, which append "npm <folder relative to dir>
# <arguments>" and "cmake <arguments>" to <dir>/calls.log.
make_tree() {
  local dir=$1
  mkdir -p "$dir/scripts" "$dir/frontend" "$dir/tests/e2e/mcp" "$dir/fake-bin"
  cp "$repo"/scripts/* "$dir/scripts/"
  cp "$repo/frontend/package-lock.json" "$dir/frontend/"
  cp "$repo/tests/e2e/mcp/package-lock.json" "$dir/tests/e2e/mcp/"
  cat >"$dir/fake-bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
for arg in "$@"; do case "$arg" in -*) ;; *) printf '%s:installed ' "$arg" ;; esac; done
FAKE
  # Nothing here may install Debian packages for real.
  for tool in apt-get sudo; do
    printf '#!/bin/sh\necho "%s must not run here" >&2\nexit 1\n' "$tool" >"$dir/fake-bin/$tool"
  done
  cat >"$dir/fake-bin/npm" <<FAKE
#!/usr/bin/env bash
echo "npm \${PWD#$dir/} \$*" >>"$dir/calls.log"
if [ "\$1" = ci ]; then
  rm -rf node_modules && mkdir node_modules
  if [ -n "\${FAKE_NPM_FAILS:-}" ]; then echo "npm ERR! network timeout" >&2; exit 1; fi
fi
FAKE
  # A build that talks as much as a real one, and fails when FAKE_BUILD_FAILS is set.
  cat >"$dir/fake-bin/cmake" <<FAKE
#!/usr/bin/env bash
echo "cmake \$*" >>"$dir/calls.log"
for i in \$(seq 1 600); do echo "[\$i/600] Building CXX object src/part\$i.cpp.o"; done
if [ -n "\${FAKE_BUILD_FAILS:-}" ]; then echo "src/part600.cpp:1:1: error: expected a declaration"; exit 1; fi
if [ "\$1" = -S ]; then mkdir -p build && touch build/build.ninja; fi
FAKE
  chmod +x "$dir"/fake-bin/*
  : >"$dir/calls.log"
}

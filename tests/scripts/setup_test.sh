#!/usr/bin/env bash
# scripts/setup installs only what is missing, and for running only what the build needs.
source "$(dirname "$0")/lib.sh"

tree="$scratch/tree"
make_tree "$tree"
setup() {
  if ! PATH="$tree/fake-bin:$PATH" "$tree/scripts/setup" "$@" >"$scratch/out" 2>&1; then
    fail "scripts/setup $* failed: $(cat "$scratch/out")"
  fi
}
# The npm calls since the last look.
calls() {
  cat "$tree/calls.log"
  : >"$tree/calls.log"
}
front_run="npm frontend ci --no-audit --no-fund --loglevel=error --omit=dev"
front_all="npm frontend ci --no-audit --no-fund --loglevel=error"
mcp_all="npm tests/e2e/mcp ci --no-audit --no-fund --loglevel=error"

setup --run-only
check_eq "a first start installs the front end's build packages only" "$front_run" "$(calls)"
setup --run-only
check_eq "a second start installs nothing" "" "$(calls)"
setup
check_eq "the tests then install everything" "$front_all"$'\n'"$mcp_all" "$(calls)"
setup
setup --run-only
check_eq "with everything installed nothing is installed again" "" "$(calls)"

echo >>"$tree/tests/e2e/mcp/package-lock.json"
setup --run-only
check_eq "a start ignores the tests' changed lock file" "" "$(calls)"
setup
check_eq "the tests install the folder whose lock file changed" "$mcp_all" "$(calls)"

# An install that fails is not taken for done.
echo >>"$tree/frontend/package-lock.json"
if FAKE_NPM_FAILS=1 PATH="$tree/fake-bin:$PATH" "$tree/scripts/setup" --run-only >"$scratch/out" 2>&1; then
  fail "a failed npm install must fail the set-up"
fi
check "the failure is shown" grep -q "npm ERR! network timeout" "$scratch/out"
calls >/dev/null
setup --run-only
check_eq "the next start tries again" "$front_run" "$(calls)"

if "$tree/scripts/setup" --fast >"$scratch/out" 2>&1; then fail "an unknown option is refused"; fi
check "the refusal names the usage" grep -q "usage: scripts/setup \[--run-only\]" "$scratch/out"
finish

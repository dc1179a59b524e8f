#!/usr/bin/env bash
# scripts/run as a user starts it: a quiet build, the address as the last line, a stand-in that
# pays an order after a few status reads and shows the codes it mails, and both programs
# ending when the command is stopped. The package tools and the build are stand-ins; the
# stand-in cloud and Velmora are the built ones.

# The stand-in's fixed port must be this test's own: a private network namespace gives it one.
if [ "${1:-}" != --isolated ]; then
  PATH="$PATH:/usr/sbin:/sbin"
  if ! command -v ip >/dev/null || ! unshare -rn true 2>/dev/null; then
    echo "skipped: no private network namespace (unshare -rn, ip) on this machine"
    exit 77
  fi
  exec unshare -rn "$0" --isolated
fi
ip link set lo up
source "$(dirname "$0")/lib.sh"

build=${VELMORA_BUILD_DIR:-$repo/build}
[ -x "$build/velmora" ] && [ -x "$build/velmora-devcloud" ] || skip "velmora is not built in $build"

tree="$scratch/tree"
make_tree "$tree"
mkdir -p "$tree/build"
ln -s "$build/velmora" "$build/velmora-devcloud" "$tree/build/"
out="$scratch/out"
api="http://127.0.0.1:52380/api"
address='^http://127\.0\.0\.1:[0-9]+/\?token=[0-9a-f]+$'

env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS PATH="$tree/fake-bin:$PATH" \
  VELMORA_DATA_DIR="$scratch/home/ai.velmora.desktop" "$tree/scripts/run" >"$out" 2>&1 &
run=$!
if ! eventually 60 grep -Eq "$address" "$out"; then
  fail "no address printed: $(cat "$out")"
  kill -KILL "$run"
  finish
fi
sleep 0.5
check "the address is the last line printed" grep -Eq "$address" <(tail -n 1 "$out")
check_eq "the build's output is not shown" 0 "$(grep -c "Building" "$out")"
check_eq "only the front end's build packages are installed" \
  "npm frontend ci --no-audit --no-fund --loglevel=error --omit=dev" "$(grep "^npm" "$tree/calls.log")"

post() {  # post <path> <json> [token]
  curl -fsS --noproxy '*' -X POST -H 'Content-Type: application/json' ${3:+-H "Authorization: Bearer $3"} \
    -d "$2" "$api$1"
}
field() { sed -n "s/.*\"$1\":\"\\([^\"]*\\)\".*/\\1/p"; }
token=$(post /v1/auth/register '{"email":"new@velmora.test","password":"first-pass-1"}' | field access_token)
order=$(post /v1/orders '{"credits":1000}' "$token" | field order_id)
statuses=""
for _ in 1 2 3; do
  statuses+="$(curl -fsS --noproxy '*' -H "Authorization: Bearer $token" "$api/v1/orders/$order" | field status) "
done
check_eq "an order is paid on its third status read" "pending pending paid " "$statuses"
balance=$(curl -fsS --noproxy '*' -H "Authorization: Bearer $token" "$api/v1/me" | sed -n 's/.*"credits_balance":\([0-9]*\).*/\1/p')
check_eq "the paid credits are there" 1100 "$balance"

post /v1/auth/password/forgot '{"email":"new@velmora.test"}' >/dev/null
mail='mail to new@velmora.test: password reset code [0-9]{6}$'
if eventually 10 grep -Eq "$mail" "$out"; then
  code=$(grep -Eo "$mail" "$out" | grep -Eo '[0-9]{6}$')
  check "the printed code resets the password" \
    post /v1/auth/password/reset "{\"email\":\"new@velmora.test\",\"code\":\"$code\",\"new_password\":\"second-pass-2\"}" >/dev/null
else
  fail "the mailed code is not printed: $(cat "$out")"
fi

# Stopping the command stops Velmora and the stand-in with it.
kill -TERM "$run"
(sleep 10 && kill -KILL "$run" 2>/dev/null) &
watchdog=$!
status=0
wait "$run" || status=$?
kill "$watchdog" 2>/dev/null
[ "$status" != 137 ] || fail "the run command did not stop on SIGTERM"
check "the stand-in stops with it" eventually 10 bash -c "! curl -s --noproxy '*' $api/healthz >/dev/null"

# A failing build shows what it printed.
if FAKE_BUILD_FAILS=1 PATH="$tree/fake-bin:$PATH" "$tree/scripts/run" >"$out" 2>&1; then
  fail "a failed build must fail the run command"
fi
check "a failed build shows its error" grep -q "error: expected a declaration" "$out"
check "a failed build shows its whole output" grep -q "^\[1/600\]" "$out"
finish

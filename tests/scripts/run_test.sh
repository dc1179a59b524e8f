#!/usr/bin/env bash
# scripts/run as a user starts it: a few lines of progress instead of the tools' output, the
# address as the last line and the same address at the next start, a stand-in that pays an
# order after a few status reads and shows the codes it mails, and both programs ending when
# the command is stopped; a taken port and a failed build said clearly. The package tools and
# the build are stand-ins; the stand-in cloud and Velmora are the built ones.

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
origin() { grep -Eo '^http://[^/]+' <(tail -n 1 "$1"); }

# scripts/run as a user starts it, without a display.
as_user=(env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS PATH="$tree/fake-bin:$PATH"
  VELMORA_DATA_DIR="$scratch/home/ai.velmora.desktop" "$tree/scripts/run")
start_run() {  # start_run <output>: in the background ($run, Velmora in the end) until its address is printed
  "${as_user[@]}" >"$1" 2>&1 &
  run=$!
  if ! eventually 60 grep -Eq "$address" "$1"; then
    fail "no address printed: $(cat "$1")"
    kill -KILL "$run"
    finish
  fi
  sleep 0.5
}
stop_run() {  # stop_run: stops it as Ctrl-C in a terminal would, within 10 seconds
  kill -TERM "$run"
  (sleep 10 && kill -KILL "$run" 2>/dev/null) &
  local watchdog=$! status=0
  wait "$run" || status=$?
  kill "$watchdog" 2>/dev/null
  [ "$status" != 137 ] || fail "the run command did not stop on SIGTERM"
}

start_run "$out"
check "the address is the last line printed" grep -Eq "$address" <(tail -n 1 "$out")
first_origin=$(origin "$out")
check_eq "it serves on the fixed port" "http://127.0.0.1:52381" "$first_origin"
check_eq "the build's output is not shown" 0 "$(grep -c "Building" "$out")"
progress="scripts/run: installing what is missing (Debian and npm packages)
scripts/run: configuring the build
scripts/run: building 1/600 (0%)"
for step in $(seq 60 60 600); do progress+=$'\n'"scripts/run: building $step/600 ($((step / 6))%)"; done
progress+=$'\n'"scripts/run: starting the cloud stand-in and Velmora"
check_eq "a first start says what it is doing" "$progress" "$(grep "^scripts/run:" "$out")"
check "the tools' output is kept in the log" grep -q "^\[600/600\] Building" "$tree/build/run.log"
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
stop_run
check "the stand-in stops with it" eventually 10 bash -c "! curl -s --noproxy '*' $api/healthz >/dev/null"

# The browser keeps its sign-in and language per origin: the next start keeps the address.
start_run "$scratch/again"
check_eq "a second start serves on the same origin" "$first_origin" "$(origin "$scratch/again")"
check_eq "a second start does not configure again" 0 "$(grep -c "configuring" "$scratch/again")"
stop_run

# A port that another server holds is said, not swapped for another.
holder_data="$scratch/holder"
VELMORA_DATA_DIR="$holder_data" "$build/velmora" serve >"$scratch/holder.out" 2>&1 &
holder=$!
if eventually 20 grep -Eq "$address" "$scratch/holder.out"; then
  if "${as_user[@]}" >"$out" 2>&1; then fail "a taken port must fail the run command"; fi
  check "a taken port is said last" grep -q "cannot listen on 127.0.0.1:52381: the port is taken" <(tail -n 1 "$out")
else
  fail "the holder of the port did not start: $(cat "$scratch/holder.out")"
fi
kill -TERM "$holder"
wait "$holder"

# A failing build shows its last lines and names the log that holds all of them.
if FAKE_BUILD_FAILS=1 PATH="$tree/fake-bin:$PATH" "$tree/scripts/run" >"$out" 2>&1; then
  fail "a failed build must fail the run command"
fi
check "a failed build shows its error" grep -q "error: expected a declaration" "$out"
check "a failed build names its log" grep -qF "all of them: $tree/build/run.log" "$out"
check "the log holds the whole output" grep -q "^\[1/600\] Building" "$tree/build/run.log"
check "the log holds the error" grep -q "error: expected a declaration" "$tree/build/run.log"

# On a terminal the build's progress is one line, rewritten at each step.
FAKE_BUILD_FAILS=1 PATH="$tree/fake-bin:$PATH" script -qec "$tree/scripts/run" /dev/null </dev/null >"$out" 2>&1
check_eq "the progress takes one line" 1 "$(grep -c "scripts/run: building" "$out")"
check_eq "it shows every step" 600 "$(grep -o "building [0-9]*/600" "$out" | sort -u | wc -l)"
finish

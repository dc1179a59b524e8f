#!/usr/bin/env bash
# bench/smoke-run.sh passes a benchmark only when it ends well, prints a figure and reports no
# error: Google Benchmark's error report ends with status 0, so the text is what tells.
source "$(dirname "$0")/lib.sh"

# <expected status> <what the stand-in benchmark does>
cases=(
  "0|echo 'BM_List  12.5 ms  40 iterations'"
  "1|echo 'BM_List  12.5 ms'; exit 3"
  "1|echo \"BM_Render ERROR OCCURRED: 'E_PARAM'\""
  "1|echo 'done'"
  "1|true"
  "0|[ \"\$VELMORA_BENCH_SMOKE\" = 1 ] && echo 'ratio 1.02'"
)
for entry in "${cases[@]}"; do
  expected=${entry%%|*}
  body=${entry#*|}
  status=0
  "$repo/bench/smoke-run.sh" bash -c "$body" >/dev/null 2>&1 || status=$?
  [ "$status" -eq 0 ] || status=1
  check_eq "smoke run of: $body" "$expected" "$status"
done
finish

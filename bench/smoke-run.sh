#!/usr/bin/env bash
# Runs one benchmark (the command given) at its smallest size (VELMORA_BENCH_SMOKE=1), so
# that a benchmark that no longer runs is seen by the test suite. It passes when the command
# ends well, prints figures (numbers), and reports no benchmark error: Google Benchmark ends
# with status 0 even when a benchmark stopped with an error, which it prints instead.
# The output is passed on as it comes, so a run stopped at the test's time limit shows how far
# it got.
# Usage: bench/smoke-run.sh <program> [arguments...]
set -uo pipefail
output_file=$(mktemp)
trap 'rm -f "$output_file"' EXIT
VELMORA_BENCH_SMOKE=1 "$@" 2>&1 | tee "$output_file"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "smoke run: $1 ended with status $status" >&2
  exit 1
fi
if grep -q "ERROR OCCURRED" "$output_file"; then
  echo "smoke run: a benchmark of $1 stopped with an error" >&2
  exit 1
fi
if ! grep -Eq '[0-9]' "$output_file"; then
  echo "smoke run: $1 printed no figures" >&2
  exit 1
fi

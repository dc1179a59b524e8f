#!/usr/bin/env bash
# Cold start of `velmora serve` on an empty data directory to its first answered request,
# and its idle resident memory. Usage: bench/startup.sh [build-dir]
set -euo pipefail
build="${1:-build}"
runs=10
total=0
for i in $(seq 1 $runs); do
  dir=$(mktemp -d)
  start=$(date +%s%N)
  VELMORA_DATA_DIR="$dir" "$build/velmora" serve --port 0 > "$dir/url" &
  pid=$!
  until [ -s "$dir/url" ]; do sleep 0.001; done
  url=$(head -1 "$dir/url")
  port=$(echo "$url" | sed 's|.*:\([0-9]*\)/.*|\1|')
  curl -s --noproxy '*' -o /dev/null "$url"
  end=$(date +%s%N)
  total=$(( total + (end - start) / 1000 ))
  if [ "$i" = "$runs" ]; then
    sleep 1
    echo "idle resident memory: $(awk '/VmRSS/ {print $2, $3}' /proc/$pid/status)"
  fi
  kill "$pid"; wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
done
echo "cold start to first answered request: $(( total / runs / 1000 )) ms (mean of $runs)"

#!/usr/bin/env bash
# Thumbnail of a 6000 × 4000 JPEG: time per thumbnail and the peak memory of the process.
# Usage: bench/thumbnail.sh [build-dir] [more arguments of the benchmark program]
set -euo pipefail
build="${1:-build}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ffmpeg -v error -f lavfi -i "testsrc2=size=6000x4000:duration=1" -frames:v 1 -q:v 3 "$dir/photo.jpg"
BENCH_JPEG="$dir/photo.jpg" /usr/bin/time -f "peak resident memory: %M KB" \
  "$build/bench/bench_core_bench" --benchmark_filter=Thumbnail "${@:2}"

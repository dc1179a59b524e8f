#!/usr/bin/env bash
# Start to a settled first screen: `velmora` (the sign-in card, on an empty data directory)
# beside a bare WebKitGTK window in C showing a small page (build/startup_bare_window). Both run
# on a private X display of the window's size, in a D-Bus session of their own, pinned to the
# same CPUs, in alternating order; build/startup_first_frame times each from its start to the
# first frame that shows what the screen settles on. Prints min/median/max of each side and
# of the ratio velmora / bare, with the load average before and after.
# Usage: bench/window-start.sh [build-dir] [rounds] [cpus, such as 2,3 or 0-3]
set -euo pipefail
if [ "${1:-}" != --in-session ]; then
  exec dbus-run-session -- "$0" --in-session "$(realpath "${1:-build}")" "${2:-20}" "${3:-0-$(($(nproc) - 1))}"
fi
build=$2 rounds=$3 cpus=$4
work=$(mktemp -d)
xvfb=""
finish() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x820x24 -br -nolisten tcp -noreset 2>/dev/null &
xvfb=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")" GDK_BACKEND=x11 WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY

# Milliseconds from starting a side to its settled first screen.
run_side() {
  case "$1" in
    velmora)
      rm -rf "$work/data" && mkdir "$work/data"
      VELMORA_DATA_DIR="$work/data" taskset -c "$cpus" "$build/startup_first_frame" 1500 30000 "$build/velmora" 2>/dev/null ;;
    bare) taskset -c "$cpus" "$build/startup_first_frame" 1500 30000 "$build/startup_bare_window" 2>/dev/null ;;
  esac
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
run_side velmora >/dev/null && run_side bare >/dev/null  # warm the page cache
for round in $(seq 1 "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then order="velmora bare"; else order="bare velmora"; fi
  for side in $order; do echo "$side $(run_side "$side")"; done >"$work/round"
  velmora=$(awk '$1 == "velmora" {print $2}' "$work/round")
  bare=$(awk '$1 == "bare" {print $2}' "$work/round")
  echo "$velmora $bare" >>"$work/times"
done
python3 - "$work/times" "$rounds" "$cpus" "$load_before" <<'PY'
import statistics, sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
def spread(values):
    values = sorted(values)
    return values[0], statistics.median(values), values[-1]
print(f"start to the settled first screen, {sys.argv[2]} alternating rounds pinned to CPUs {sys.argv[3]}")
print("  velmora (sign-in card)  min %7.1f  median %7.1f  max %7.1f ms" % spread([v for v, _ in rows]))
print("  bare WebKitGTK window   min %7.1f  median %7.1f  max %7.1f ms" % spread([b for _, b in rows]))
print("  ratio                   min %7.2f  median %7.2f  max %7.2f" % spread([v / b for v, b in rows]))
print(f"load average before {sys.argv[4]}, after {' '.join(open('/proc/loadavg').read().split()[:3])}")
PY

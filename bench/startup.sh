#!/usr/bin/env bash
# Cold start to the first answer: `velmora serve` on an empty data directory beside the
# minimal server (build/startup_minimal_serve: the same schema in WAL mode, the same HTTP
# library, nothing else). Each round starts both, in alternating order, pinned to the same
# CPU; prints min/median/max of each side and of the ratio velmora / minimal, the load
# average before and after, and velmora's idle resident memory.
# Usage: bench/startup.sh [build-dir] [rounds] [cpus, such as 2,3 or 0-3]
set -euo pipefail
exec env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY python3 - "${1:-build}" "${2:-30}" "${3:-0-7}" <<'PY'
import http.client, os, signal, statistics, subprocess, sys, tempfile, time

build, rounds, cpu_list = sys.argv[1], int(sys.argv[2]), sys.argv[3]
cpus = {int(c) for part in cpu_list.split(",") for c in (range(int(part.split("-")[0]), int(part.split("-")[-1]) + 1))}
sides = {
    "velmora": [os.path.join(build, "velmora"), "serve", "--port", "0"],
    "minimal": [os.path.join(build, "startup_minimal_serve")],
}

def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])

def cold_start(argv, keep=False):
    """Seconds from starting argv on an empty data directory to the end of its first answer."""
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, VELMORA_DATA_DIR=data)
        start = time.perf_counter()
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                preexec_fn=lambda: os.sched_setaffinity(0, cpus))
        url = proc.stdout.readline().decode().strip()
        hostport, _, path = url.removeprefix("http://").partition("/")
        conn = http.client.HTTPConnection(hostport)
        conn.request("GET", "/" + path)
        answer = conn.getresponse()
        answer.read()
        elapsed = time.perf_counter() - start
        if answer.status >= 400:
            sys.exit(f"{argv[0]} answered {answer.status}")
        conn.close()
        rss = None
        if keep:
            time.sleep(1)
            with open(f"/proc/{proc.pid}/status") as f:
                rss = next(line.split(None, 1)[1].strip() for line in f if line.startswith("VmRSS"))
        proc.send_signal(signal.SIGTERM)
        proc.wait()
        return elapsed, rss

def spread(values):
    values = sorted(values)
    return values[0], statistics.median(values), values[-1]

times = {name: [] for name in sides}
ratios = []
load_before = load()
cold_start(sides["velmora"]), cold_start(sides["minimal"])  # warm the page cache
for round in range(rounds):
    order = list(sides) if round % 2 == 0 else list(reversed(sides))
    got = {name: cold_start(sides[name])[0] for name in order}
    for name, t in got.items():
        times[name].append(t)
    ratios.append(got["velmora"] / got["minimal"])
_, rss = cold_start(sides["velmora"], keep=True)

print(f"cold start to first answer, {rounds} alternating rounds pinned to CPUs {cpu_list}")
for name, values in times.items():
    print("  %-8s min %6.1f  median %6.1f  max %6.1f ms" % (name, *(v * 1000 for v in spread(values))))
print("  ratio    min %6.2f  median %6.2f  max %6.2f" % spread(ratios))
print(f"load average before {load_before}, after {load()}")
print(f"velmora idle resident memory: {rss}")
PY

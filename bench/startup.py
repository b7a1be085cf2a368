#!/usr/bin/env python3
"""Start-up benchmark, under Wine, all in one run:

- wall time from process start to exit for an empty script, vandrel.exe
  against the bare Lua 5.5 interpreter built from the same source by the same
  toolchain, with Lua's own settings (lua_bare.exe), runs interleaved,
  medians;
- start-up by phase (bench_startup.exe: the host's state and libraries, then
  the registration of constants, wrappers, types, typedefs, callback types
  and aliases), medians of each;
- the Lua heap, private bytes and working set once registration is done.

    python3 bench/startup.py BUILD_DIR [--runs N] [--variant DIR ...]

Each --variant DIR holds another vandrel.exe and bench_startup.exe (a copy of
an earlier build, say), measured in the same runs.
"""
import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from winehost import environment, tool, wait_child, windows_path, wineserver  # noqa: E402

# A run that takes longer than this has hung.
TIMEOUT = 120


def build_benchmarks(build):
    """The benchmark programs are not part of the default build."""
    subprocess.run(["cmake", "--build", build, "--target", "bench_native", "bench_startup", "lua_bare"],
                   check=True, stdout=subprocess.DEVNULL, timeout=TIMEOUT * 5)


def run_once(wine, argv, env, report=None):
    """The run's wall time, and what the program wrote to REPORT. The
    programs run without a terminal: on one, Wine would first start a
    console host for the bare interpreter, which costs more than the
    interpreter's own start."""
    if report:
        argv = argv + [windows_path(report)]
    # The program's file is read first, so that every run finds it in the
    # page cache (this machine's kernel may have paged it out since).
    with open(argv[0], "rb") as f:
        while f.read(1 << 20):
            pass
    start = time.perf_counter()
    # Waited for without polling (subprocess's own wait with a timeout polls
    # in steps of up to 50 ms, which would show in every figure).
    child = subprocess.Popen([wine] + argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    status = wait_child(child.pid, time.monotonic() + TIMEOUT)
    took = time.perf_counter() - start
    child.returncode = 0 if status is None else os.waitstatus_to_exitcode(status)
    if status is None:
        child.kill()
        child.wait()
        sys.exit(f"startup: {os.path.basename(argv[0])} did not finish within {TIMEOUT} s")
    if not report:
        return took, ""
    with open(report) as f:
        return took, f.read()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--runs", type=int, default=15)
    p.add_argument("--variant", action="append", default=[], help="a folder with another vandrel.exe")
    args = p.parse_args()
    build = os.path.abspath(args.build)
    build_benchmarks(build)
    env = environment(build)
    wine = tool("wine64")
    wineserver(env, "-p")  # already running is fine

    folder = tempfile.mkdtemp(prefix="vandrel-bench-")
    empty = os.path.join(folder, "empty.lua")
    with open(empty, "w") as f:
        f.write("")
    script = windows_path(empty)
    hosts = {"vandrel.exe": build}
    for v in args.variant:
        hosts[f"vandrel.exe ({v})"] = os.path.abspath(v)
    programs = {"lua_bare.exe": [os.path.join(build, "lua_bare.exe"), script]}
    for name, where in hosts.items():
        programs[name] = [os.path.join(where, "vandrel.exe"), script]
        programs["phases " + name] = [os.path.join(where, "bench_startup.exe")]
    report = os.path.join(folder, "phases.txt")

    def reported(name):
        return report if name.startswith("phases ") else None

    for name, argv in programs.items():  # warm the caches
        run_once(wine, argv, env, reported(name))
    times = {name: [] for name in programs}
    outputs = {name: [] for name in programs}
    # Each round runs every program once, in an order of its own, so that no
    # program always follows the same one.
    order = random.Random(1)
    for _ in range(args.runs):
        names = list(programs)
        order.shuffle(names)
        for name in names:
            argv = programs[name]
            t, out = run_once(wine, argv, env, reported(name))
            times[name].append(t)
            outputs[name].append(out)

    def spread(values):
        if len(values) < 2:
            return ""
        q = statistics.quantiles(values, n=4)
        return f"(quartiles {q[0] * 1000:.0f}-{q[2] * 1000:.0f} ms)"

    bare = statistics.median(times["lua_bare.exe"])
    print(f"{'bare Lua 5.5 interpreter':40} {bare * 1000:6.0f} ms, median of {args.runs} "
          + spread(times["lua_bare.exe"]))
    for name in hosts:
        host = statistics.median(times[name])
        print(f"{name:40} {host * 1000:6.0f} ms, {host / bare:.2f} x the bare interpreter "
              + spread(times[name]))
    # A variant against this build round by round, so that the load of the
    # moment weighs on both alike.
    for name in list(hosts)[1:]:
        ratios = [v / h for v, h in zip(times[name], times["vandrel.exe"])]
        q = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [ratios[0]] * 3
        print(f"{name:40} {statistics.median(ratios):.3f} x vandrel.exe, round by round "
              f"(quartiles {q[0]:.3f}-{q[2]:.3f})")
    for name in hosts:
        print(f"\nstart-up by phase, {name} (medians):")
        phases = {}
        for out in outputs["phases " + name]:
            for phase, ms in re.findall(r"^(.+?)\s+([\d.]+) ms$", out, re.M):
                phases.setdefault(phase, []).append(float(ms))
        for phase, values in phases.items():
            print(f"  {phase:20} {statistics.median(values):7.1f} ms")
        memory = re.findall(r"^Lua heap .*$", outputs["phases " + name][-1], re.M)
        print("  after registration: " + (memory[0] if memory else "(no figures)"))


if __name__ == "__main__":
    main()

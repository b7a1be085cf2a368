#!/usr/bin/env python3
"""Start-up benchmark: wall time from process start to exit for an empty
script, vandrel.exe against the bare Lua 5.5 interpreter built from the same
source by the same toolchain, both under Wine in one run; and the memory
vandrel.exe holds once registration is done.

    python3 bench/startup.py BUILD_DIR [--runs N]
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from winehost import environment, run_on_pty, tool, windows_path, wineserver  # noqa: E402

# A run that takes longer than this has hung.
TIMEOUT = 120


def run_once(wine, exe, script, env):
    start = time.perf_counter()
    # Reading stops after 5 s without output, as well as at the end.
    _, out, timed_out = run_on_pty([wine, exe, script], env, TIMEOUT, idle=5)
    if timed_out:
        sys.exit(f"startup: {os.path.basename(exe)} did not finish within {TIMEOUT} s")
    return time.perf_counter() - start, out.decode("utf-8", "replace")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--runs", type=int, default=15)
    args = p.parse_args()
    build = os.path.abspath(args.build)
    env = environment(build)
    wine = tool("wine64")
    wineserver(env, "-p")  # already running is fine

    folder = tempfile.mkdtemp(prefix="vandrel-bench-")
    empty = os.path.join(folder, "empty.lua")
    with open(empty, "w") as f:
        f.write("")
    memory = os.path.join(folder, "memory.lua")
    with open(memory, "w") as f:
        f.write("""
local counters = PROCESS_MEMORY_COUNTERS()
counters.cb = #PROCESS_MEMORY_COUNTERS
K32GetProcessMemoryInfo(GetCurrentProcess(), counters, #PROCESS_MEMORY_COUNTERS)
local globals = 0
for _ in pairs(_G) do globals = globals + 1 end
local out = assert(io.open(os.getenv("VANDREL_BENCH_OUT"), "w"))
out:write(string.format("Lua heap %.1f MiB, private bytes %.1f MiB, working set %.1f MiB, %d globals",
  collectgarbage("count") / 1024, counters.PagefileUsage / 2^20, counters.WorkingSetSize / 2^20, globals))
out:close()
""")
    script = windows_path(empty)
    for exe in ("vandrel.exe", "lua_bare.exe"):  # warm the caches
        run_once(wine, os.path.join(build, exe), script, env)
    times = {"vandrel.exe": [], "lua_bare.exe": []}
    for _ in range(args.runs):
        for exe in times:
            times[exe].append(run_once(wine, os.path.join(build, exe), script, env)[0])
    bare = statistics.median(times["lua_bare.exe"])
    host = statistics.median(times["vandrel.exe"])
    print(f"bare Lua 5.5 interpreter: {bare * 1000:.0f} ms (median of {args.runs})")
    print(f"vandrel.exe:              {host * 1000:.0f} ms (median of {args.runs})")
    print(f"ratio:                    {host / bare:.2f}")
    report = os.path.join(folder, "memory.txt")
    env["VANDREL_BENCH_OUT"] = windows_path(report)
    run_once(wine, os.path.join(build, "vandrel.exe"), windows_path(memory), env)
    with open(report) as f:
        print("after registration:       " + f.read().strip())


if __name__ == "__main__":
    main()

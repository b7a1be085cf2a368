#!/usr/bin/env python3
"""Start-up benchmark: wall time from process start to exit for an empty
script, vandrel.exe against the bare Lua 5.5 interpreter built from the same
source by the same toolchain, both under Wine in one run; and the memory
vandrel.exe holds once registration is done.

    python3 bench/startup.py BUILD_DIR [--runs N]
"""
import argparse
import os
import pty
import select
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(wine, exe, script, env):
    start = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(wine, [wine, exe, script], env)
    out = b""
    while True:
        ready, _, _ = select.select([fd], [], [], 5)
        if not ready:
            break
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        out += data
    os.waitpid(pid, 0)
    return time.perf_counter() - start, out.decode("utf-8", "replace")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("build")
    p.add_argument("--runs", type=int, default=15)
    args = p.parse_args()
    build = os.path.abspath(args.build)
    env = dict(os.environ, WINEPREFIX=os.path.join(build, "wineprefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    wine = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else "wine64"
    server = "/usr/lib/wine/wineserver" if os.path.exists("/usr/lib/wine/wineserver") else "wineserver"
    subprocess.run([server, "-p"], env=env)  # already running is fine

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
    script = "Z:" + empty.replace("/", "\\")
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
    env["VANDREL_BENCH_OUT"] = "Z:" + report.replace("/", "\\")
    run_once(wine, os.path.join(build, "vandrel.exe"), "Z:" + memory.replace("/", "\\"), env)
    with open(report) as f:
        print("after registration:       " + f.read().strip())


if __name__ == "__main__":
    main()

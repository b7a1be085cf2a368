#!/usr/bin/env python3
"""Vandrel's benchmarks, run under Wine and reported together:

    python3 bench/run.py BUILD_DIR

- start-up: an empty script, vandrel.exe against the bare Lua interpreter,
  start-up by phase and the memory held after registration (startup.py);
- per-call cost of wrappers and of a callback round trip, as ratios to
  Lua's own math.abs in the same process (calls.lua);
- the same exports called from C, for reference (native.c).
"""
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tools"))
from winehost import environment, tool, windows_path  # noqa: E402
from startup import build_benchmarks  # noqa: E402

# Each benchmark program finishes well within this.
TIMEOUT = 600


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    build_benchmarks(build)
    env = environment(build)
    wine = tool("wine64")

    print("== start-up")
    subprocess.run([sys.executable, os.path.join(here, "startup.py"), build], check=True,
                   timeout=TIMEOUT)

    print("== calls")
    handle, out = tempfile.mkstemp(suffix=".txt")
    os.close(handle)
    env["VANDREL_BENCH_OUT"] = windows_path(out)
    subprocess.run([wine, os.path.join(build, "vandrel.exe"), "Z:" + os.path.join(here, "calls.lua")],
                   env=env, check=True, stdin=subprocess.DEVNULL, timeout=TIMEOUT)
    with open(out) as f:
        print(f.read().rstrip())
    os.unlink(out)
    native = subprocess.run([wine, os.path.join(build, "bench_native.exe")], env=env, check=True,
                            capture_output=True, text=True, stdin=subprocess.DEVNULL,
                            timeout=TIMEOUT)
    print(native.stdout.rstrip())


if __name__ == "__main__":
    main()

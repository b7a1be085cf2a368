#!/usr/bin/env python3
"""The Wine environment of a test run: one prefix per build tree, one
persistent wineserver and one Xvfb display per run.

    wine_env.py start BUILD_DIR   create the prefix if needed, start both
    wine_env.py stop BUILD_DIR    stop both
"""
import json
import os
import signal
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tools"))
import winehost  # noqa: E402

SETUP_TIME = 240


def state_file(build):
    return os.path.join(build, "wine-env.json")


def start(build):
    stop(build)
    try:
        setup(build)
    except winehost.WineError as e:
        sys.exit(f"wine_env: {e}")


def setup(build):
    deadline = time.monotonic() + SETUP_TIME

    def left(most):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise winehost.WineError(f"the set-up took more than {SETUP_TIME} s")
        return min(most, remaining)

    env = winehost.environment(build)
    winehost.make_prefix(env, timeout=left(SETUP_TIME))
    winehost.wineserver(env, "-k", timeout=left(30))
    if winehost.wineserver(env, "-p", timeout=left(60)) != 0:
        raise winehost.WineError("wineserver -p failed")

    xvfb, display = winehost.start_xvfb(timeout=left(30))
    with open(state_file(build), "w") as f:
        json.dump({"prefix": env["WINEPREFIX"], "display": display, "xvfb_pid": xvfb.pid}, f)
    # Every Wine process from here on, the desktop process first, uses it.
    env = winehost.environment(build, display)

    def wine(*args, most=120):
        # The desktop process that the first of these starts outlives it: each
        # gets a session of its own, so that CTest does not end the desktop
        # with this test.
        timeout = left(most)
        try:
            subprocess.run([winehost.tool("wine64"), *args], env=env, timeout=timeout,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, start_new_session=True)
        except subprocess.TimeoutExpired:
            raise winehost.WineError(f"wine64 {args[0]} did not finish within {timeout:.0f} s")

    # A crash ends the process with a backtrace instead of a waiting dialog.
    wine("reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog",
         "/t", "REG_DWORD", "/d", "0", "/f")
    # The first console program after the server starts loses its console
    # input; one throwaway run settles that before any test.
    wine("cmd.exe", "/c", "exit")
    # The desktop comes up in the background; tests start once a window can
    # be made.
    probe = os.path.join(build, "probe.txt")
    exe = os.path.join(build, "vandrel.exe")
    if not os.path.exists(exe):
        return
    env["VANDREL_PROBE"] = winehost.windows_path(probe)
    script = winehost.windows_path(os.path.join(here, "lib", "probe.lua"))
    ready_by = time.monotonic() + 60
    while True:
        if os.path.exists(probe):
            os.unlink(probe)
        try:
            wine(exe, script, most=max(1, ready_by - time.monotonic()))
        except winehost.WineError:
            pass
        if os.path.exists(probe) and open(probe).read() == "ready":
            return
        if time.monotonic() >= ready_by:
            raise winehost.WineError("no window can be created on the desktop")
        time.sleep(0.5)


def stop(build):
    env = winehost.environment(build)
    try:
        winehost.wineserver(env, "-k", timeout=30)
    except winehost.WineError as e:
        print("wine_env:", e)
    try:
        with open(state_file(build)) as f:
            state = json.load(f)
        os.unlink(state_file(build))
        os.kill(state["xvfb_pid"], signal.SIGTERM)
    except (OSError, ValueError, KeyError):
        pass


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    (start if sys.argv[1] == "start" else stop)(os.path.abspath(sys.argv[2]))

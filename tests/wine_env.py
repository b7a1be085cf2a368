#!/usr/bin/env python3
"""The Wine environment of a test run: one prefix per build tree, one
persistent wineserver and one Xvfb display per run.

    wine_env.py start BUILD_DIR   create the prefix if needed, start both
    wine_env.py stop BUILD_DIR    stop both

One run at a time uses a build tree's prefix. start takes a lock in the
build tree, which a small holder process keeps until stop; a second run's
start waits for it. The holder also ends a session whose run went away
without stopping it. The run is the process that started start (CTest):
stop ends the session of its own run only.
"""
import fcntl
import json
import os
import signal
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tools"))
import winehost  # noqa: E402

# How long start waits for another run, and how long it may then take.
LOCK_WAIT = 600
SETUP_TIME = 240


def state_file(build):
    return os.path.join(build, "wine-env.json")


def lock_file(build):
    return os.path.join(build, "wine-env.lock")


def read_state(build):
    try:
        with open(state_file(build)) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def write_state(build, state):
    path = state_file(build)
    with open(path + ".new", "w") as f:
        json.dump(state, f)
    os.replace(path + ".new", path)


def try_lock(build):
    """The lock's descriptor if it was free, else None."""
    fd = os.open(lock_file(build), os.O_RDWR | os.O_CREAT, 0o644)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return fd
    except BlockingIOError:
        os.close(fd)
        return None


def describe(state):
    owner = (state or {}).get("owner") or {}
    if not owner:
        return "another test run"
    command = " ".join(owner["cmdline"])
    if len(command) > 60:
        command = command[:57].rstrip() + "..."
    return f"another test run ({command}, pid {owner['pid']})"


def wait_for_lock(build, timeout):
    fd = try_lock(build)
    if fd is not None:
        return fd
    print(f"wine_env: the Wine prefix of {build} is in use by {describe(read_state(build))};"
          f" waiting up to {timeout} s for it to finish", flush=True)
    deadline = time.monotonic() + timeout
    while fd is None:
        if time.monotonic() >= deadline:
            sys.exit(f"wine_env: gave up after {timeout} s: the Wine prefix of {build} is still"
                     f" in use by {describe(read_state(build))}")
        time.sleep(0.5)
        fd = try_lock(build)
    print("wine_env: the other run has finished", flush=True)
    return fd


def teardown(build, state):
    """Ends the Xvfb and the wineserver of a session."""
    winehost.end_process(state.get("xvfb"))
    env = winehost.environment(build)
    try:
        winehost.wineserver(env, "-k", timeout=30)
        winehost.wineserver(env, "-w", timeout=30)
    except winehost.WineError as e:
        print("wine_env:", e, flush=True)
    try:
        os.unlink(state_file(build))
    except FileNotFoundError:
        pass


def own(state):
    """Whether STATE is the session of the run that started us."""
    return bool(state) and state.get("owner") is not None \
        and state["owner"] == winehost.identity(os.getppid())


def start(build):
    if own(read_state(build)):
        stop(build)
    lock = wait_for_lock(build, LOCK_WAIT)
    # With the lock held, what is left is from a run that did not stop.
    teardown(build, read_state(build) or {})
    owner = winehost.identity(os.getppid())
    if owner is None:
        sys.exit("wine_env: the process that started this one has gone")
    holder = subprocess.Popen([sys.executable, os.path.abspath(__file__), "hold", build,
                               str(lock), str(owner["pid"]), str(owner["start"])],
                              pass_fds=(lock,), start_new_session=True,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    state = {"prefix": winehost.prefix(build), "owner": owner,
             "holder": winehost.identity(holder.pid)}
    if state["holder"] is None:
        sys.exit("wine_env: the lock holder did not start")
    os.close(lock)
    write_state(build, state)
    try:
        setup(build, state)
    except winehost.WineError as e:
        stop(build)
        sys.exit(f"wine_env: {e}")


def setup(build, state):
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
    state["xvfb"] = winehost.identity(xvfb.pid)
    state["display"] = display
    write_state(build, state)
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
    state = read_state(build)
    if own(state):
        teardown(build, state)
        winehost.end_process(state.get("holder"))
        return
    lock = try_lock(build)
    if lock is None:
        print(f"wine_env: the Wine prefix of {build} is in use by {describe(state)};"
              " left running", flush=True)
        return
    try:
        teardown(build, state or {})
    finally:
        os.close(lock)


def hold(build, fd, owner_pid, owner_start):
    """Keeps the lock (descriptor FD) until stop ends this process, or ends
    the session itself once the run that started it has gone."""
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    for sig in (signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, signal.SIG_IGN)
    while True:
        owner = winehost.identity(owner_pid)
        if owner is None or owner["start"] != owner_start:
            break
        time.sleep(1)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    teardown(build, read_state(build) or {})
    os.close(fd)


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "hold":
        hold(os.path.abspath(sys.argv[2]), *map(int, sys.argv[3:]))
    elif len(sys.argv) == 3 and sys.argv[1] in ("start", "stop"):
        (start if sys.argv[1] == "start" else stop)(os.path.abspath(sys.argv[2]))
    else:
        sys.exit(__doc__)

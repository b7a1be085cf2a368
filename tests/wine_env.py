#!/usr/bin/env python3
"""The Wine environment of a test run: one prefix per build tree, one
persistent wineserver and one Xvfb display per run.

    wine_env.py start BUILD_DIR   create the prefix if needed, start both
    wine_env.py stop BUILD_DIR    stop both
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import time


def wine_tool(name):
    found = shutil.which(name)
    if found:
        return found
    path = os.path.join("/usr/lib/wine", name)
    if os.path.exists(path):
        return path
    sys.exit(f"wine_env: {name} not found")


def base_env(build):
    env = dict(os.environ)
    env["WINEPREFIX"] = os.path.join(build, "wineprefix")
    env["WINEDEBUG"] = "-all"
    # Never offer to install Mono or Gecko.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    env.pop("DISPLAY", None)
    return env


def state_file(build):
    return os.path.join(build, "wine-env.json")


def start(build):
    stop(build)
    env = base_env(build)
    prefix = env["WINEPREFIX"]
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        subprocess.run([wine_tool("wine64"), "wineboot", "-i"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    subprocess.run([wine_tool("wineserver"), "-k"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Detached from our output, or CTest would wait for the server to exit.
    subprocess.run([wine_tool("wineserver"), "-p"], env=env, check=True, timeout=60,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp",
                             "-screen", "0", "1280x1024x24"],
                            stdin=subprocess.DEVNULL,
                            pass_fds=(write,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write)
    number = b""
    deadline = time.time() + 30
    while not number.endswith(b"\n") and time.time() < deadline:
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        sys.exit("wine_env: Xvfb did not start")
    # Every Wine process from here on, the desktop process first, uses it.
    env["DISPLAY"] = ":" + number.decode().strip()

    def wine(*args):
        # The desktop process that the first of these starts outlives it: each
        # gets a session of its own, so that CTest does not end the desktop
        # with this test.
        subprocess.run([wine_tool("wine64"), *args], env=env, timeout=120,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, start_new_session=True)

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
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib", "probe.lua")
    env["VANDREL_PROBE"] = "Z:" + probe.replace("/", "\\")
    deadline = time.time() + 60
    ready = False
    while not ready and os.path.exists(exe) and time.time() < deadline:
        if os.path.exists(probe):
            os.unlink(probe)
        wine(exe, "Z:" + script.replace("/", "\\"))
        ready = os.path.exists(probe) and open(probe).read() == "ready"
        if not ready:
            time.sleep(0.5)
    if os.path.exists(exe) and not ready:
        sys.exit("wine_env: no window can be created on the desktop")
    with open(state_file(build), "w") as f:
        json.dump({"prefix": prefix, "display": ":" + number.decode().strip(),
                   "xvfb_pid": xvfb.pid}, f)


def stop(build):
    env = base_env(build)
    state = None
    subprocess.run([wine_tool("wineserver"), "-k"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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

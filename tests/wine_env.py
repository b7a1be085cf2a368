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
    # The first console program after the server starts loses its console
    # input; one throwaway run settles that before any test.
    env["DISPLAY"] = ":" + number.decode().strip()
    subprocess.run([wine_tool("wine64"), "cmd.exe", "/c", "exit"], env=env, timeout=120,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(state_file(build), "w") as f:
        json.dump({"prefix": prefix, "display": ":" + number.decode().strip(),
                   "xvfb_pid": xvfb.pid}, f)


def stop(build):
    env = base_env(build)
    subprocess.run([wine_tool("wineserver"), "-k"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with open(state_file(build)) as f:
            state = json.load(f)
        os.kill(state["xvfb_pid"], signal.SIGTERM)
    except (OSError, ValueError, KeyError):
        pass


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    (start if sys.argv[1] == "start" else stop)(os.path.abspath(sys.argv[2]))

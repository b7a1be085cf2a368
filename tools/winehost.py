#!/usr/bin/env python3
"""Running Windows programs under Wine: the settings every Wine process of a
build tree gets, where Wine's programs are, a virtual display, a run on a
pseudo-terminal with a deadline, and ending only processes we started.
The run path, the tests and the benchmarks all take them from here.

    winehost.py run PATH/TO/vandrel.exe SCRIPT [ARGS...]

runs the program on SCRIPT in the prefix of the program's build tree, on
the display in DISPLAY or, without one, on a virtual display of its own.
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time

WINEDEBUG = "-all"
# Never offer to install Mono or Gecko.
DLLOVERRIDES = "mscoree,mshtml="
SCREEN = "1280x1024x24"


class WineError(Exception):
    pass


def tool(name):
    """The path of one of Wine's programs (wine64, wineserver)."""
    found = shutil.which(name)
    if found:
        return found
    path = os.path.join("/usr/lib/wine", name)
    if os.path.exists(path):
        return path
    raise WineError(f"{name} not found")


def prefix(build):
    return os.path.join(build, "wineprefix")


def environment(build, display=None, inherit=False):
    """The environment of a Wine process in BUILD's prefix, on DISPLAY (no
    display at all when None). With inherit, settings and a display that the
    caller's environment already has are kept."""
    env = dict(os.environ)
    settings = {"WINEPREFIX": prefix(build), "WINEDEBUG": WINEDEBUG,
                "WINEDLLOVERRIDES": DLLOVERRIDES}
    for name, value in settings.items():
        if not (inherit and env.get(name)):
            env[name] = value
    if not (inherit and env.get("DISPLAY")):
        env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    return env


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def has_prefix(env):
    return os.path.exists(os.path.join(env["WINEPREFIX"], "system.reg"))


def make_prefix(env, timeout=240):
    """Creates the prefix of ENV unless it exists; wineboot runs without a
    display."""
    if has_prefix(env):
        return
    env = dict(env)
    env.pop("DISPLAY", None)
    deadline = time.monotonic() + timeout
    try:
        done = subprocess.run([tool("wine64"), "wineboot", "-i"], env=env, timeout=timeout,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise WineError(f"wineboot did not create {env['WINEPREFIX']} within {timeout:.0f} s")
    if done.returncode != 0:
        raise WineError(f"wineboot failed to create {env['WINEPREFIX']} (exit code {done.returncode})")
    # The server writes the registry files when it exits.
    wineserver(env, "-w", timeout=max(1, deadline - time.monotonic()))
    if not has_prefix(env):
        raise WineError(f"wineboot did not create {env['WINEPREFIX']}")


def wineserver(env, *args, timeout=60):
    """Runs wineserver with ARGS for ENV's prefix; returns its exit code."""
    # Detached from our output: a server that stays would hold it open.
    try:
        return subprocess.run([tool("wineserver"), *args], env=env, timeout=timeout,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode
    except subprocess.TimeoutExpired:
        raise WineError(f"wineserver {' '.join(args)} did not finish within {timeout:.0f} s")


def start_xvfb(timeout=30):
    """Starts Xvfb on a free display, in a session of its own; returns the
    process and the display (":N")."""
    read, write = os.pipe()
    try:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp",
                                 "-screen", "0", SCREEN],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, pass_fds=(write,),
                                start_new_session=True)
    except OSError as e:
        os.close(read)
        raise WineError(f"cannot start Xvfb: {e}")
    finally:
        os.close(write)
    number = b""
    deadline = time.monotonic() + timeout
    try:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read], [], [], left)[0]:
                break
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
    finally:
        os.close(read)
    if not number.endswith(b"\n") or not number.strip().isdigit():
        xvfb.kill()
        xvfb.wait()
        if time.monotonic() >= deadline:
            raise WineError(f"Xvfb gave no display within {timeout:.0f} s")
        raise WineError(f"Xvfb did not start (exit code {xvfb.returncode})")
    return xvfb, ":" + number.decode().strip()


# Processes told apart from later ones that get the same number.

def _stat(pid):
    """Process PID's state and start time, from /proc/PID/stat."""
    with open(f"/proc/{pid}/stat", "rb") as f:
        stat = f.read()
    # The fields after the name: state is field 3, start time field 22.
    fields = stat[stat.rindex(b")") + 2:].split()
    return fields[0], int(fields[19])


def identity(pid):
    """Process PID's start time, executable and command line, or None when
    there is no such process or it is exiting."""
    try:
        state, start = _stat(pid)
        if state in (b"Z", b"X"):
            return None
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            cmdline = [a.decode("utf-8", "surrogateescape") for a in f.read().split(b"\0")[:-1]]
        exe = os.readlink(f"/proc/{pid}/exe")
    except (OSError, ValueError, IndexError):
        return None
    return {"pid": pid, "start": start, "exe": exe, "cmdline": cmdline}


def is_running(record):
    """Whether the process that RECORD (an identity) describes still runs."""
    return bool(record) and identity(record["pid"]) == record


def _not_ended(pid, start):
    # Until it is a zombie or gone, an exiting process still holds its files.
    try:
        state, now = _stat(pid)
    except (OSError, ValueError, IndexError):
        return False
    return now == start and state not in (b"Z", b"X")


def end_process(record, timeout=10):
    """Ends the process that RECORD describes if it still is that process:
    SIGTERM, then SIGKILL when it outlives TIMEOUT; returns once it has
    ended. Returns whether it was running."""
    if not is_running(record):
        return False
    pid, start = record["pid"], record["start"]
    os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + timeout
    killed = False
    while _not_ended(pid, start):
        if time.monotonic() >= deadline:
            if killed:
                break
            os.kill(pid, signal.SIGKILL)
            killed = True
            deadline = time.monotonic() + 5
        time.sleep(0.02)
    return True


def wait_child(pid, deadline):
    """Waits for child PID until DEADLINE (monotonic); its wait status, or
    None when it still runs."""
    try:
        pidfd = os.pidfd_open(pid)
    except (AttributeError, OSError):
        pidfd = None
    try:
        while True:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                return status
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            if pidfd is not None:
                select.select([pidfd], [], [], left)
            else:
                time.sleep(min(left, 0.01))
    finally:
        if pidfd is not None:
            os.close(pidfd)


def run_on_pty(argv, env, timeout, cwd=None, size=None, idle=None, answer=None):
    """Runs ARGV on a pseudo-terminal of its own and reads what it writes
    until it closes the terminal, IDLE seconds pass without output, or
    TIMEOUT seconds pass in all; then waits for it to exit within TIMEOUT.
    SIZE is the terminal's (rows, columns). ANSWER(output, now) is called as
    output arrives and every 50 ms; what it returns is typed in.
    Returns (exit code, output, timed out); a program that outlives TIMEOUT
    is killed with everything in its process group."""
    pid, fd = pty.fork()
    if pid == 0:
        try:
            if size:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", size[0], size[1], 0, 0))
            if cwd:
                os.chdir(cwd)
            os.execve(argv[0], argv, env)
        except BaseException as e:
            os.write(2, f"cannot run {argv[0]}: {e}\n".encode())
        finally:
            os._exit(127)

    output = b""
    start = time.monotonic()
    deadline = start + timeout
    last = start
    status = None
    timed_out = False
    try:
        while True:
            now = time.monotonic()
            if now >= deadline:
                timed_out = True
                break
            wait = deadline - now
            if idle is not None:
                if now - last >= idle:
                    break
                wait = min(wait, last + idle - now)
            if answer is not None:
                wait = min(wait, 0.05)
            if select.select([fd], [], [], wait)[0]:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                output += data
                last = time.monotonic()
            if answer is not None:
                reply = answer(output, time.monotonic())
                if reply:
                    try:
                        os.write(fd, reply)
                    except OSError:
                        pass
        if not timed_out:
            status = wait_child(pid, deadline)
            timed_out = status is None
    finally:
        if status is None:
            # The child leads the group; unwaited, its number is still ours.
            try:
                os.killpg(pid, signal.SIGKILL)
            except OSError:
                os.kill(pid, signal.SIGKILL)
            _, status = os.waitpid(pid, 0)
        os.close(fd)
    return os.waitstatus_to_exitcode(status), output, timed_out


def run(exe, script, args):
    """The run path: EXE on SCRIPT with ARGS; returns the exit code."""
    env = environment(os.path.dirname(os.path.abspath(exe)), inherit=True)
    if not has_prefix(env):
        print(f"Creating the Wine prefix in {env['WINEPREFIX']} ...", flush=True)
        make_prefix(env)
    argv = [tool("wine64"), exe, "Z:" + os.path.abspath(script), *args]
    if env.get("DISPLAY"):
        os.execve(argv[0], argv, env)
    xvfb, env["DISPLAY"] = start_xvfb()
    try:
        program = subprocess.Popen(argv, env=env)
        while True:
            try:
                code = program.wait()
                break
            except KeyboardInterrupt:
                pass  # the program has it too, and ends as it sees fit
    finally:
        xvfb.terminate()
        try:
            xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            xvfb.kill()
            xvfb.wait()
    return code if code >= 0 else 128 - code


def main():
    if len(sys.argv) < 4 or sys.argv[1] != "run":
        sys.exit(__doc__)
    try:
        sys.exit(run(sys.argv[2], sys.argv[3], sys.argv[4:]))
    except WineError as e:
        sys.exit(f"winehost: {e}")


if __name__ == "__main__":
    main()

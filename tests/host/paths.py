#!/usr/bin/env python3
"""Script paths at the edge of the 260-byte buffer, and a non-ASCII path."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def run(args, path, *expect):
    cmd = [sys.executable, os.path.join(here, "..", "runner.py"), "--build", args.build,
           "--source", args.source, "--exe", args.exe, "--no-result", "--exit-code", "0"]
    for e in expect:
        cmd.append("--expect-console=" + e)
    cmd += ["--", "Z:" + path]
    done = subprocess.run(cmd, capture_output=True, text=True)
    print(done.stdout, end="")
    return done.returncode == 0


def script_at(base, total, text):
    """A script whose Windows path "Z:" + path is `total` bytes of UTF-8."""
    name = "s.lua"
    room = total - len(("Z:" + base + "/").encode()) - len(name)
    parts = []
    while room > 0:
        step = min(room - 1, 100) if room > 101 else room - 1
        if step <= 0:
            name = "x" * room + name
            break
        parts.append("d" * step)
        room -= step + 1
    path = os.path.join(base, *parts, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    assert len(("Z:" + path).encode()) == total, (len(("Z:" + path).encode()), total)
    return path


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--exe", required=True)
    args = p.parse_args()
    base = tempfile.mkdtemp(prefix="vandrel-paths-")
    ok = True
    try:
        # 259 bytes and its NUL fill the buffer: the script runs.
        path = script_at(os.path.join(base, "a"), 259, 'print("ran " .. #"ok")')
        ok &= run(args, path, "ran 2")
        # 260 bytes do not fit: the buffer stays empty.
        path = script_at(os.path.join(base, "b"), 260, 'print("must not run")')
        ok &= run(args, path, "ERROR: cannot open : ")
        # A non-ASCII path reaches the loader as UTF-8.
        path = os.path.join(base, "vérifié ✓", "scrïpt.lua")
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write('print("ran " .. #"ünïcode")')
        ok &= run(args, path, "ran 9")
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("paths:", "ok" if ok else "FAILED")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()

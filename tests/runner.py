#!/usr/bin/env python3
"""Runs vandrel.exe under Wine for one test and turns what it did into a
CTest result.

The program runs on a pseudo-terminal, which Wine uses as the console of the
process, so console output can be read back; every "Press any key" prompt is
answered. A test script writes its results to the file named by the
environment variable VANDREL_TEST_RESULT: "ok NAME" and "not ok NAME: WHY"
lines and a final "done" line. The test fails when the file is missing or
unfinished, when any case failed, when the process outlives its timeout,
or when an expectation given on the command line does not hold.

--digest FILE=EXPECTED compares the SHA-256 of a file that the script writes
with the digest in EXPECTED (its one line that is not blank or a "#"
comment). With VANDREL_UPDATE_DIGESTS=1 in the environment, a run that
otherwise passes writes the new digest into EXPECTED instead.
"""
import argparse
import hashlib
import json
import os
import re
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from winehost import environment, run_on_pty, tool, windows_path  # noqa: E402

PROMPT = b"Press any key to continue"


def console_text(raw):
    """The text a terminal would show, near enough for matching."""
    text = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m.group(1) or 1), raw)
    text = re.sub(rb"\x1b\[[?0-9;]*[A-Za-z]", b"", text)
    text = re.sub(rb"\x1b\][^\x07]*\x07", b"", text)
    return text.replace(b"\r", b"").decode("utf-8", "replace")


def check_digests(pairs, failures):
    for pair in pairs:
        path, expected_file = pair.split("=", 1)
        if not os.path.exists(path):
            failures.append(f"the script did not write {path}")
            continue
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        with open(expected_file) as f:
            lines = f.read().splitlines()
        at = next((i for i, l in enumerate(lines) if l.strip() and not l.startswith("#")), None)
        if at is None:
            lines.append("none")
            at = len(lines) - 1
        if lines[at].split()[0] == digest:
            continue
        if os.environ.get("VANDREL_UPDATE_DIGESTS") == "1" and not failures:
            lines[at] = digest
            with open(expected_file, "w") as f:
                f.write("\n".join(lines) + "\n")
            print(f"digest of {path} written to {expected_file}: {digest}")
            continue
        failures.append(
            f"{path} has SHA-256 {digest}\n  but {expected_file} holds {lines[at].split()[0]}.\n"
            "  The file is kept. Take its digest (rerun with VANDREL_UPDATE_DIGESTS=1) only when the\n"
            "  change is meant to alter what scripts see.")


class Answers:
    """Answers every pause prompt."""

    def __init__(self):
        self.count = 0
        self.seen = 0
        self.waiting = None  # position after a prompt not yet answered
        self.next_key = 0.0

    def __call__(self, raw, now):
        if len(raw) > self.seen and raw.count(PROMPT) > self.count:
            self.count = raw.count(PROMPT)
            self.waiting = len(raw)
            self.next_key = now + 0.2
        self.seen = len(raw)
        # The pause reads a line, and input typed before it reads is lost:
        # press Enter until the program moves on.
        if self.waiting is not None:
            if console_text(raw[self.waiting:]).replace("^J", "").strip():
                self.waiting = None
            elif now >= self.next_key:
                self.next_key = now + 0.5
                return b"\r"
        return None


def run(args):
    try:
        with open(os.path.join(args.build, "wine-env.json")) as f:
            state = json.load(f)
        display = state["display"]
    except (OSError, ValueError, KeyError):
        print(f"FAIL: no Wine session in {args.build} (wine_start has not run)")
        return 1
    env = environment(args.build, display)
    # VANDREL_TEST_WINEDEBUG passes Wine's debug channels through, for
    # looking into a failing test.
    if "VANDREL_TEST_WINEDEBUG" in os.environ:
        env["WINEDEBUG"] = os.environ["VANDREL_TEST_WINEDEBUG"]
    env["LUA_PATH"] = windows_path(os.path.join(args.source, "tests", "lib")) + "\\?.lua"
    result = None
    if not args.no_result:
        handle, result = tempfile.mkstemp(prefix="vandrel-", suffix=".result")
        os.close(handle)
        os.unlink(result)
        env["VANDREL_TEST_RESULT"] = windows_path(result)
    env["VANDREL_TEST_DATA"] = windows_path(os.path.join(args.source, "tests", "data"))
    env["VANDREL_TEST_BUILD"] = windows_path(args.build)
    env.update(dict(v.split("=", 1) for v in args.env))
    if args.dll_override:
        env["WINEDLLOVERRIDES"] = ";".join([env["WINEDLLOVERRIDES"]] + args.dll_override)

    for pair in args.digest:
        path = pair.split("=", 1)[0]
        if os.path.exists(path):
            os.unlink(path)  # an old file must not pass for a new one

    argv = [tool("wine64"), args.exe] + args.args
    answers = Answers()
    # A wide terminal, so that no console line wraps.
    exit_code, raw, timed_out = run_on_pty(argv, env, args.timeout, cwd=args.cwd or args.build,
                                           size=(60, 500), answer=answers)
    answered = answers.count
    console = console_text(raw)

    failures = []
    if timed_out:
        failures.append(f"timed out after {args.timeout} s; last output {raw[-300:]!r}")
    elif args.exit_code is not None and exit_code != args.exit_code:
        failures.append(f"exit code {exit_code}, expected {args.exit_code}")
    flat = re.sub(r"\s+", " ", console)
    for text in args.expect_console:
        if text not in console and re.sub(r"\s+", " ", text) not in flat:
            failures.append(f"console lacks {text!r}")
    for text in args.reject_console:
        if text in console:
            failures.append(f"console shows {text!r}")
    if args.expect_prompts is not None and answered != args.expect_prompts:
        failures.append(f"{answered} pause prompts, expected {args.expect_prompts}")

    passed = 0
    if result is not None:
        try:
            with open(result, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
            os.unlink(result)
        except OSError:
            lines = None
        if lines is None:
            failures.append("the script wrote no results")
        else:
            for line in lines:
                if line.startswith("not ok"):
                    failures.append(line)
                elif line.startswith("ok"):
                    passed += 1
            if not lines or lines[-1] != "done":
                failures.append("the script did not finish")
            if passed == 0 and not any(l.startswith("not ok") for l in lines):
                failures.append("the script checked nothing")

    check_digests(args.digest, failures)

    if failures or args.verbose:
        print("console:\n" + console.rstrip())
    print(f"{passed} checks passed")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--exe", required=True)
    p.add_argument("--timeout", type=float, default=60)
    p.add_argument("--cwd")
    p.add_argument("--no-result", action="store_true", help="the script writes no result file")
    p.add_argument("--exit-code", type=int)
    p.add_argument("--expect-console", action="append", default=[])
    p.add_argument("--reject-console", action="append", default=[])
    p.add_argument("--expect-prompts", type=int)
    p.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program")
    p.add_argument("--dll-override", action="append", default=[],
                   help="a further Wine DLL override for the program, e.g. mapi32=n")
    p.add_argument("--digest", action="append", default=[], help="FILE=EXPECTED: the SHA-256 of FILE")
    p.add_argument("--verbose", action="store_true")
    p.add_argument("args", nargs="*")
    args = p.parse_args()
    # Ended from outside: the program goes too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: stopped from outside"))
    sys.exit(run(args))


if __name__ == "__main__":
    main()

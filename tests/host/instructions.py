#!/usr/bin/env python3
"""Checks that the compiled code of a function holds an instruction:
instructions.py OBJDUMP FUNCTION INSTRUCTION OBJECT...
(the start-up cache hints must really be prefetches: a compiler may drop
__builtin_prefetch)."""
import re
import subprocess
import sys


def main():
    objdump, function, instruction, *objects = sys.argv[1:]
    found = False
    for obj in objects:
        text = subprocess.run([objdump, "-d", "-C", obj], capture_output=True, text=True, check=True,
                              timeout=60).stdout
        for body in re.split(r"\n(?=[0-9a-f]+ <)", text):
            if body.split("\n", 1)[0].find(function) >= 0 and re.search(rf"\s{instruction}\b", body):
                found = True
    print(f"{function}: {instruction} {'found' if found else 'missing'}")
    sys.exit(0 if found else 1)


if __name__ == "__main__":
    main()

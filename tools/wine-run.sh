#!/usr/bin/env bash
# Runs vandrel.exe under Wine in the build tree's prefix:
#   tools/wine-run.sh PATH/TO/vandrel.exe SCRIPT [ARGS...]
# Without a display of its own the program gets a virtual one (Xvfb). The
# Wine settings are those of winehost.py.
set -euo pipefail
exec python3 "$(dirname "$0")/winehost.py" run "$@"

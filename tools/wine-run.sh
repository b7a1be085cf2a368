#!/usr/bin/env bash
# Runs vandrel.exe under Wine in the build tree's prefix:
#   tools/wine-run.sh PATH/TO/vandrel.exe SCRIPT [ARGS...]
# Without a display of its own the program gets a virtual one (Xvfb).
set -euo pipefail
exe=$1; shift
build=$(cd "$(dirname "$exe")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix in $WINEPREFIX ..."
  DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
fi
script=$1; shift
case "$script" in /*) script="Z:$script" ;; *) script="Z:$PWD/$script" ;; esac
if [ -n "${DISPLAY:-}" ]; then
  exec "$wine" "$exe" "$script" "$@"
else
  exec xvfb-run -a "$wine" "$exe" "$script" "$@"
fi

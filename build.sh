#!/usr/bin/env bash
# Vandrel's one entry point for building, running and testing.
#   ./build.sh run SCRIPT   set up the machine, build, and run SCRIPT under Wine
#   ./build.sh test         set up the machine, build, and run every test
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${VANDREL_BUILD:-$root/build}
export VANDREL_BUILD=$build

"$root/tools/setup.sh"

jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-ucrt.cmake" >/dev/null
cmake --build "$build" -j "$jobs"

case "${1:-}" in
  run)
    shift
    [ $# -ge 1 ] || { echo "usage: $0 run SCRIPT" >&2; exit 2; }
    exec "$root/tools/wine-run.sh" "$build/vandrel.exe" "$@"
    ;;
  test)
    shift
    ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
    ;;
  ""|build)
    ;;
  *)
    echo "usage: $0 [build | run SCRIPT | test]" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Prepares a Debian machine for building Vandrel: installs the packages the
# build and the tests need, then fetches Lua 5.5's source package from
# Debian's unstable suite, checks it against the signed Sources index and
# unpacks it into the build tree. Safe to run again: finished steps are kept.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VANDREL_BUILD:-$root/build}
deps=$build/_deps

packages=(
  cmake ninja-build make gcc python3 ca-certificates
  gcc-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-win32
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine64 xvfb xauth
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Lua 5.5 comes from Debian's source package; only its upstream tarball is used.
lua_pkg=lua5.5
stamp=$deps/lua/.verified
if [ ! -f "$stamp" ]; then
  apt_dir=$deps/apt
  rm -rf "$apt_dir" "$deps/lua"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/download"

  # The archive address is the one this machine's own apt configuration uses
  # for its main Debian suite.
  archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null \
    | awk '$2 !~ /-/ && $1 ~ /debian\/?$/ {print $1; exit}')
  if [ -z "$archive" ]; then
    echo "setup: no Debian archive found in the apt configuration" >&2
    exit 1
  fi
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb-src [signed-by=$keyring] ${archive%/} unstable main" > "$apt_dir/sources.list"

  apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
  )
  # The update checks the index's signature against Debian's archive keyring.
  apt-get "${apt_opts[@]}" -qq update

  record=$(apt-cache "${apt_opts[@]}" showsrc "$lua_pkg")
  tarball=$(printf '%s\n' "$record" | sed -n '/^Checksums-Sha256:/,/^[A-Za-z]/p' \
    | awk '$3 ~ /\.orig\.tar\.[a-z0-9]+$/ {print $3; exit}')
  sha=$(printf '%s\n' "$record" | sed -n '/^Checksums-Sha256:/,/^[A-Za-z]/p' \
    | awk -v f="$tarball" '$3 == f {print $1; exit}')
  if [ -z "$tarball" ] || [ -z "$sha" ]; then
    echo "setup: $lua_pkg has no upstream tarball in the Sources index" >&2
    exit 1
  fi

  # The archive may not serve the .dsc or the Debian patches; the tarball is
  # all the build needs, so a partial download is fine when it arrived.
  (cd "$apt_dir/download" && apt-get "${apt_opts[@]}" -qq source --download-only "$lua_pkg" >/dev/null 2>&1) || true
  file=$apt_dir/download/$tarball
  if [ ! -f "$file" ]; then
    echo "setup: could not download $tarball" >&2
    exit 1
  fi
  got=$(sha256sum "$file" | awk '{print $1}')
  if [ "$got" != "$sha" ]; then
    echo "setup: $tarball does not match the signed index ($got != $sha)" >&2
    exit 1
  fi

  mkdir -p "$deps/lua"
  tar -xf "$file" -C "$deps/lua" --strip-components=1
  [ -f "$deps/lua/src/lua.h" ] || { echo "setup: $tarball holds no Lua source" >&2; exit 1; }
  echo "$tarball $sha" > "$stamp"
  echo "setup: $tarball verified"
fi

#!/usr/bin/env bash
# Idempotent set-up: installs what the build and the tests need, and builds
# SDL3 once into a cache folder outside the checkout when the system has no
# libsdl3-dev. Safe to run before every build.
set -euo pipefail

CACHE="${TARN_CACHE:-$HOME/.cache/tarn}"
SDL_PREFIX="$CACHE/sdl3"
STAMP="$CACHE/.packages-v1"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

PACKAGES=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libstb-dev zlib1g-dev binutils-m68k-linux-gnu binutils-z80
          clang libclang-rt-dev dpkg-dev sox)

mkdir -p "$CACHE"

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi

# ---- Install-tree validators (scripts/test.sh checks the installed desktop
# entry and AppStream metainfo with them; lintian checks a cpack package by
# hand, see the README) ----
VALIDATORS=(desktop-file-utils appstream)
missing_validators=()
for p in "${VALIDATORS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing_validators+=("$p")
done
if [ "${#missing_validators[@]}" -gt 0 ]; then
  echo "setup: installing ${missing_validators[*]}" >&2
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing_validators[@]}" >&2
fi
# ---- end of the install-tree validators ----

have_system_sdl3() {
  dpkg-query -W -f='${Status}' libsdl3-dev 2>/dev/null | grep -q "install ok installed" && return 0
  if apt-cache show libsdl3-dev >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq libsdl3-dev >&2 && return 0
  fi
  return 1
}

if [ -f "$SDL_PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ] || [ -f "$SDL_PREFIX/lib64/cmake/SDL3/SDL3Config.cmake" ]; then
  exit 0
fi
if have_system_sdl3; then
  exit 0
fi

# No packaged SDL3 on this release: fetch the source package of the next
# Debian release from the mirror this machine's apt already uses.
echo "setup: building SDL3 from the next release's source package (once)" >&2
mirror=""
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  m=$(grep -E '^(URIs:|deb )' "$f" | grep -v security | head -n1 | sed -E 's/^URIs:[[:space:]]*//; s/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?//; s/[[:space:]].*$//')
  if [ -n "$m" ]; then mirror="$m"; break; fi
done
if [ -z "$mirror" ]; then echo "setup: no Debian mirror found in the apt configuration" >&2; exit 1; fi

APTDIR="$CACHE/apt-src"
mkdir -p "$APTDIR/lists/partial" "$APTDIR/archives/partial" "$APTDIR/etc"
echo "deb-src $mirror trixie main" > "$APTDIR/etc/sources.list"
APTOPTS=(-o "Dir::Etc::SourceList=$APTDIR/etc/sources.list" -o "Dir::Etc::SourceParts=-"
         -o "Dir::State::Lists=$APTDIR/lists" -o "Dir::Cache::Archives=$APTDIR/archives"
         -o "APT::Sandbox::User=root")
apt-get "${APTOPTS[@]}" update -qq >&2
# Build dependencies of SDL3 for X11, Wayland-less desktop use and audio.
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq libx11-dev libxext-dev libxrandr-dev \
  libxcursor-dev libxfixes-dev libxi-dev libxss-dev libxkbcommon-dev libpulse-dev libasound2-dev \
  libgl-dev libegl-dev libdrm-dev libgbm-dev libudev-dev libdbus-1-dev >&2 || true
SRC="$CACHE/sdl3-src"
rm -rf "$SRC"; mkdir -p "$SRC"
( cd "$SRC" && apt-get "${APTOPTS[@]}" source --download-only libsdl3 >&2 && dpkg-source -x --no-check ./*.dsc sdl >&2 )
cmake -S "$SRC/sdl" -B "$SRC/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$SDL_PREFIX" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_STATIC=OFF -DSDL_SHARED=ON >&2
cmake --build "$SRC/build" >&2
cmake --install "$SRC/build" >&2
rm -rf "$SRC"
echo "setup: SDL3 installed in $SDL_PREFIX" >&2

#!/usr/bin/env bash
# Builds everything and runs every test: once in an optimised build, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, both in random
# order, so that a test that leans on another's files or timing shows; then
# the Windows stage: the program cross-built for Windows and its tests run
# under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --schedule-random

# The installed tree, staged: the desktop entry, the metainfo and the manual
# page validated, and the installed program run headless on the installed
# demo cartridge (it finds SDL 3 through its own run path).
stage=build/stage
rm -rf "$stage"
cmake --install build --prefix "$stage/usr" >/dev/null
desktop-file-validate "$stage"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
man --warnings -l "$stage/usr/share/man/man6/tarn.6.gz" >/dev/null
env -u LD_LIBRARY_PATH "$stage/usr/bin/tarn" --headless --frames 120 --roms "$stage/usr/share/tarn/demo" \
  --screenshots 119 --output "$stage/out" >/dev/null
test -s "$stage/out/port_000119.bmp"
echo "install check: passed"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_SANITIZE=ON -DTARN_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --schedule-random

bash scripts/windows_test.sh

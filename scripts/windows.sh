#!/usr/bin/env bash
# The program for 64-bit Windows: installs the cross tools (set-up with
# --windows), cross-builds SDL3 once into the cache, builds tarn.exe with
# MinGW-w64 in build-windows/ and packs out/tarn-windows-x64.zip: tarn.exe,
# SDL3.dll, the licences, the README as text and the demo cartridge (made
# by the native build, whose tools assemble it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows
jobs=$(nproc)
cache="${TARN_CACHE:-$HOME/.cache/tarn}"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The Windows test programs run through Wine when it is there.
emulator=()
for w in "$(command -v wine64 || true)" /usr/lib/wine/wine64; do
  if [ -n "$w" ] && [ -x "$w" ]; then emulator=(-DCMAKE_CROSSCOMPILING_EMULATOR="$w"); break; fi
done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target demo
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_BENCH=OFF --no-warn-unused-cli \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake "${launcher[@]}" "${emulator[@]}" >/dev/null
cmake --build build-windows -j "$jobs"

name=tarn-windows-x64
stage=build-windows/package/$name
rm -rf build-windows/package
mkdir -p "$stage/demo" "$stage/licences" out
cp build-windows/tarn.exe build-windows/SDL3.dll "$stage/"
cp build/demo/*.bin "$stage/demo/"
sed 's/$/\r/' README.md > "$stage/README.txt"
sed 's/$/\r/' demo/README.md > "$stage/demo/README.txt"
sed 's/$/\r/' "$cache/sdl3-windows/share/licenses/SDL3/LICENSE.txt" > "$stage/licences/SDL3.txt"
for f in assets/fonts/OFL-*.txt; do sed 's/$/\r/' "$f" > "$stage/licences/$(basename "$f")"; done
sed 's/$/\r/' /usr/share/doc/mingw-w64-common/copyright > "$stage/licences/mingw-w64-runtime.txt"
sed 's/$/\r/' /usr/share/doc/libstb-dev/copyright > "$stage/licences/stb.txt"
rm -f "out/$name.zip"
(cd build-windows/package && cmake -E tar cf "../../out/$name.zip" --format=zip "$name")
echo "Windows build: build-windows/tarn.exe; package: out/$name.zip"

#!/usr/bin/env bash
# The program's main job: builds everything (set-up included), then plays the
# project's own demo cartridge headless with a short input script and writes
# screenshots, a WAV file and fingerprints to out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"

out=out/demo
mkdir -p "$out"
./build/tarn --headless --roms build/demo --frames 1200 \
  --script scripts/demo.script --date 2026-12-15-12-00-00-2 \
  --screenshots 120,300,600,900,1199 --output "$out" \
  --wav "$out/demo.wav" --fingerprints "$out/fingerprints.txt"
echo "Screenshots (port_NNNNNN.bmp), demo.wav and fingerprints.txt are in $out/"

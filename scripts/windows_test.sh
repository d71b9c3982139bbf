#!/usr/bin/env bash
# The Windows stage of the tests: builds the Windows program and its tests
# (scripts/windows.sh) and runs them under Wine in a scratch prefix
# (build-windows/wine) with no display:
#   - the file, loader, settings and Windows tests (ctest in build-windows);
#   - the headless demo, whose fingerprints, WAV and screenshots must be
#     byte-identical to the native build's;
#   - exit codes and messages of the window program's utility runs;
#   - paths with letters outside the ANSI code page: the program, the game,
#     the preferences folder (beside the program and under the user's
#     application data), screenshots, slots, traces and outputs;
#   - install discovery of the real program through the registry and drives;
#   - a windowed test-mode run on SDL's offscreen video driver.
# Under CI=true every part must run; elsewhere a missing Wine skips it.
set -euo pipefail
cd "$(dirname "$0")/.."
stage_start=$(date +%s)

bash scripts/windows.sh
# The native program, for the runs the Windows one is compared with.
cmake --build build -j "$(nproc)" --target tarn

wine=""
for w in "$(command -v wine64 || true)" /usr/lib/wine/wine64; do
  if [ -n "$w" ] && [ -x "$w" ]; then wine="$w"; break; fi
done
if [ -z "$wine" ]; then
  if [ "${CI:-}" = true ]; then echo "windows: Wine is missing (wine64); the Windows stage cannot run" >&2; exit 1; fi
  echo "windows: Wine (wine64) is not installed; Windows tests skipped (install it with scripts/setup.sh --windows)" >&2
  exit 0
fi
server="$(dirname "$(readlink -f "$wine")")/wineserver"
[ -x "$server" ] || server="$(command -v wineserver || true)"
if [ -z "$server" ]; then echo "windows: no wineserver beside $wine" >&2; exit 1; fi

root="$PWD"
native="$root/build/tarn"
exe="$root/build-windows/tarn.exe"
scratch="$root/build-windows/scratch/stage"
export WINEPREFIX="$root/build-windows/wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
export SDL_AUDIO_DRIVER=dummy
rm -rf "$WINEPREFIX" "$scratch"
mkdir -p "$WINEPREFIX" "$scratch"

# One server for the whole stage, ended with it.
"$server" -p
trap '"$server" -k 2>/dev/null || true' EXIT
t=$(date +%s)
"$wine" wineboot --init >"$scratch/wineboot.log" 2>&1
echo "windows: wineboot of a new prefix took $(( $(date +%s) - t )) s"

passed=0
failed=0
check() {  # check NAME COMMAND...: one part, its time and its result
  local name="$1"; shift
  local t0; t0=$(date +%s)
  # Not inside a condition, where the shell would ignore set -e.
  local rc=0
  set +e
  ( set -e; "$@" ) >"$scratch/$name.log" 2>&1
  rc=$?
  set -e
  if [ "$rc" = 0 ]; then
    passed=$((passed + 1)); echo "ok   $name ($(( $(date +%s) - t0 )) s)"
  else
    failed=$((failed + 1)); echo "FAIL $name ($(( $(date +%s) - t0 )) s)"; sed 's/^/     /' "$scratch/$name.log" | tail -n 40
  fi
}
fail() { echo "$*"; return 1; }
win_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
same() {  # same FILE_A FILE_B: byte-identical
  [ -f "$1" ] || fail "missing $1"
  [ -f "$2" ] || fail "missing $2"
  cmp "$1" "$2" || fail "$1 and $2 differ"
}
# A windowed test-mode run: frames, screenshot path, page, then the command
# (variable assignments may come first); software rendering on the
# offscreen driver.
window_run() {
  local frames="$1" shot="$2" page="$3"; shift 3
  SDL_VIDEO_DRIVER=offscreen SDL_RENDER_DRIVER=software QW_WINDOW_TEST="$frames,$shot,$page" env "$@"
}

DEMO_ARGS=(--headless --frames 1200 --script scripts/demo.script --date 2026-12-15-12-00-00-2
           --screenshots 120,300,600,900,1199)

part_unit_tests() {
  TARN_SCRATCH_REGISTRY=1 ctest --test-dir build-windows --output-on-failure -j 2
}

part_program_is_self_contained() {
  local dump; dump=$(x86_64-w64-mingw32-objdump -p "$exe")
  grep -q "Subsystem.*Windows GUI" <<<"$dump" || fail "tarn.exe is not a window program (it would open a console)"
  local dlls; dlls=$(grep "DLL Name" <<<"$dump" | awk '{print $3}')
  echo "$dlls"
  if grep -qiE "libstdc|libgcc|libwinpthread|zlib" <<<"$dlls"; then fail "tarn.exe needs MinGW's runtime DLLs"; fi
  local listing; listing=$(cmake -E tar tf out/tarn-windows-x64.zip)
  echo "$listing"
  for f in tarn.exe SDL3.dll README.txt licences/SDL3.txt licences/mingw-w64-runtime.txt demo/tarn_program.bin; do
    grep -qx "tarn-windows-x64/$f" <<<"$listing" || fail "the zip has no $f"
  done
}

part_demo_identical() {
  local lin="$scratch/demo_linux" win="build-windows/scratch/stage/demo_windows"
  mkdir -p "$lin" "$win"
  "$native" --roms build/demo "${DEMO_ARGS[@]}" --output "$lin" --wav "$lin/demo.wav" --fingerprints "$lin/fingerprints.txt"
  "$wine" "$exe" --roms build/demo "${DEMO_ARGS[@]}" --output "$win" --wav "$win/demo.wav" --fingerprints "$win/fingerprints.txt"
  [ "$(wc -l <"$lin/fingerprints.txt")" -ge 1200 ] || fail "the native run wrote too few fingerprints"
  same "$lin/fingerprints.txt" "$win/fingerprints.txt"
  same "$lin/demo.wav" "$win/demo.wav"
  local n=0
  for f in "$lin"/*.bmp; do same "$f" "$win/$(basename "$f")"; n=$((n + 1)); done
  [ "$n" = 5 ] || fail "expected 5 screenshots, found $n"
}

part_exit_codes_and_messages() {
  local out="$scratch/codes"; mkdir -p "$out"
  local rc=0
  "$wine" "$exe" --version >"$out/version.txt" 2>"$out/version.err" || rc=$?
  [ "$rc" = 0 ] || fail "--version: exit code $rc"
  grep -q "tarn" "$out/version.txt" || fail "--version printed nothing: $(cat "$out/version.txt")"
  rc=0; "$wine" "$exe" --no-such-option >"$out/usage.txt" 2>"$out/usage.err" || rc=$?
  [ "$rc" = 2 ] || fail "a wrong option: exit code $rc, expected 2"
  grep -q -- "--headless" "$out/usage.err" || fail "a wrong option printed no usage"
  rc=0; "$wine" "$exe" --headless --frames 5 --roms "$scratch/no such folder" >"$out/load.txt" 2>"$out/load.err" || rc=$?
  [ "$rc" = 1 ] || fail "a missing game: exit code $rc, expected 1"
  grep -q "Pass your copy of the game" "$out/load.err" || fail "a missing game printed: $(cat "$out/load.err")"
}

# Names with letters of no ANSI code page (Greek, Japanese) and accented ones.
USER_NAME="Jösé Ωμέγα"
part_non_ascii_paths() {
  local home="$scratch/$USER_NAME"
  local program="$home/ゲーム tarn" game="$home/Juegos/Tarnhelm ゲーム" out="$home/salida Ω"
  mkdir -p "$program/save" "$game" "$out"
  cp "$exe" build-windows/SDL3.dll "$program/"
  cp build/demo/*.bin "$game/"
  local wgame; wgame=$(win_path "$game")
  [ -n "$wgame" ] || fail "winepath gave nothing for $game"

  # Headless: game, screenshots, WAV, fingerprints and trace in such folders,
  # the same bytes as the native run's.
  local lin="$scratch/non_ascii_linux"; mkdir -p "$lin"
  "$native" --headless --roms build/demo --frames 240 --date 2026-12-15-12-00-00-2 --screenshots 239 --output "$lin" \
    --wav "$lin/w.wav" --fingerprints "$lin/f.txt"
  "$wine" "$program/tarn.exe" --headless --roms "$wgame" --frames 240 --date 2026-12-15-12-00-00-2 \
    --screenshots 239 --output "$(win_path "$out")" \
    --wav "$(win_path "$out")\\sonido ゲーム.wav" --fingerprints "$(win_path "$out")\\huellas Ω.txt" \
    --trace "$(win_path "$out")\\traza ゲーム.txt"
  same "$lin/f.txt" "$out/huellas Ω.txt"
  same "$lin/w.wav" "$out/sonido ゲーム.wav"
  [ -s "$out/traza ゲーム.txt" ] || fail "no trace in $out"
  ls "$out"/*.bmp >/dev/null || fail "no screenshot in $out"

  # Windowed, the preferences in the folder "save" beside the program: the
  # settings name the game folder, a quick save (F5) writes a slot, the
  # screenshot shortcut (F12) a picture, the backup RAM is kept. Straight
  # into the game: the start menu would take the keys.
  printf '[game]\nstart_screen=0\n' >"$program/save/tarn.ini"
  local shot="$out/pantalla ゲーム.png"
  window_run 60 "$(win_path "$out")\\pantalla ゲーム.png" keys QW_TEST_KEYS=20:62,30:69 \
    "$wine" "$program/tarn.exe" "$wgame" --date 2026-12-15-12-00-00-2 2>"$out/window.err"
  cat "$out/window.err"
  [ -s "$shot" ] || fail "no test-mode screenshot at $shot"
  grep -q "^Preferences: .*ゲーム tarn.save" "$out/window.err" || fail "the preferences are not in the save folder"
  grep -qxF "roms=$wgame" <(tr -d '\r' <"$program/save/tarn.ini") || fail "tarn.ini does not name $wgame"
  ls "$program/save"/state_*.bin >/dev/null || fail "the quick save wrote no slot: $(ls "$program/save")"
  ls "$program/save/screenshots"/*.png >/dev/null || fail "the screenshot shortcut saved nothing"
  [ -s "$program/save/sram.bin" ] || fail "no sram.bin"
}

part_preferences_under_application_data() {
  # The user's application data folder named as a Windows installation with
  # that user name would have it; SDL's per-user folder goes under it.
  local appdata="C:\\users\\$USER_NAME\\AppData\\Roaming"
  mkdir -p "$WINEPREFIX/drive_c/users/$USER_NAME/AppData/Roaming"
  "$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
    /v AppData /t REG_EXPAND_SZ /d "$appdata" /f
  local out="$scratch/appdata"; mkdir -p "$out"
  [ ! -e build-windows/save ] || fail "build-windows/save exists: the per-user folder would not be used"
  window_run 20 "$(win_path "$out")\\shot.png" settings "$wine" "$exe" build/demo 2>"$out/window.err"
  cat "$out/window.err"
  grep -qF "Preferences: $appdata\\Quillwork\\tarn\\" "$out/window.err" || fail "not the per-user folder"
  [ -s "$WINEPREFIX/drive_c/users/$USER_NAME/AppData/Roaming/Quillwork/tarn/tarn.ini" ] || fail "no tarn.ini there"
}

part_discovery_through_the_registry() {
  local steam="$scratch/Steam ゲーム" drive="$WINEPREFIX/drive_c/Games/Tarnhelm"
  mkdir -p "$steam/steamapps/common/Tarnhelm/resources/game" "$drive/resources/game"
  cp build/demo/*.bin "$steam/steamapps/common/Tarnhelm/resources/game/"
  cp build/demo/*.bin "$drive/resources/game/"
  # Steam writes its install path with forward slashes.
  local wsteam; wsteam=$(win_path "$steam" | tr '\\' '/')
  "$wine" reg add 'HKCU\Software\Valve\Steam' /v SteamPath /t REG_SZ /d "$wsteam" /f
  local out="$scratch/discovery"; mkdir -p "$out/prefs"
  QW_FIND_PLACES=1 "$wine" "$exe" --headless --frames 1 | tr -d '\r' >"$out/places.txt"
  cat "$out/places.txt"
  printf 'place: %s\nplace: %s\n' "$wsteam\\steamapps\\common\\Tarnhelm" 'C:\Games\Tarnhelm' >"$out/expected.txt"
  diff "$out/expected.txt" "$out/places.txt" || fail "the places differ"
  # The window program, told nothing, loads the first place and keeps it.
  QW_PREF="$(win_path "$out/prefs")\\" window_run 20 "$(win_path "$out")\\shot.png" settings "$wine" "$exe" \
    2>"$out/window.err"
  [ -s "$out/shot.png" ] || fail "no screenshot: $(cat "$out/window.err")"
  grep -qxF "roms=$wsteam\\steamapps\\common\\Tarnhelm" <(tr -d '\r' <"$out/prefs/tarn.ini") || fail "tarn.ini: $(grep roms= "$out/prefs/tarn.ini")"
  "$wine" reg delete 'HKCU\Software\Valve\Steam' /f
  rm -rf "$drive"
}

part_window_offscreen() {
  local out="$scratch/window"; mkdir -p "$out/prefs_linux" "$out/prefs_windows"
  QW_PREF="$out/prefs_linux/" SDL_AUDIO_DRIVER=dummy window_run 90 "$out/linux.png" settings \
    "$native" build/demo --date 2026-12-15-12-00-00-2
  QW_PREF="$(win_path "$out/prefs_windows")\\" window_run 90 "$(win_path "$out")\\windows.png" settings \
    "$wine" "$exe" build/demo --date 2026-12-15-12-00-00-2
  [ -s "$out/windows.png" ] || fail "no screenshot from the window run"
  head -c 8 "$out/windows.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || fail "not a PNG"
  if cmp -s "$out/linux.png" "$out/windows.png"; then echo "same picture as the native window run"; else
    fail "the window run's picture differs from the native one"; fi
}

check unit_tests part_unit_tests
check program_is_self_contained part_program_is_self_contained
check demo_identical part_demo_identical
check exit_codes_and_messages part_exit_codes_and_messages
check non_ascii_paths part_non_ascii_paths
check preferences_under_application_data part_preferences_under_application_data
check discovery_through_the_registry part_discovery_through_the_registry
check window_offscreen part_window_offscreen

echo "windows: stage took $(( $(date +%s) - stage_start )) s"
echo "windows: $passed passed, $failed failed"
[ "$failed" = 0 ]

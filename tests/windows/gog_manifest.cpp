// A game manifest for discovery alone: the game's title and program file,
// with a GOG product id, so that the GOG registry is searched.
#include "files/manifest.h"

namespace {

constexpr GameManifest GAME = {
    "tarn",
    "Tarnhelm",
    "tarnhelm-port",
    "1207664643",
    {
        {"tarn_program.bin", 5242880, UNKNOWN},
        {"tarn_bios.bin", 131072, UNKNOWN},
        {"tarn_fix.bin", 131072, UNKNOWN},
        {"tarn_biosfix.bin", 131072, UNKNOWN},
        {"tarn_tiles.bin", 50331648, UNKNOWN},
        {"tarn_zoom.bin", 131072, UNKNOWN},
        {"tarn_z80.bin", 131072, UNKNOWN},
        {"tarn_adpcm.bin", 10485760, UNKNOWN},
    },
    UNKNOWN,
    {},
    0,
};

}  // namespace

const GameManifest& vx_game() { return GAME; }

// The game manifest and the known-file tables. Checksums that are not known
// yet are UNKNOWN; filling them in later changes this file only.
#include "files/manifest.h"

#include <iterator>

namespace {

// KIB and MIB size only the MAME rows. For example, MIB is 1024 * 1024 = 1,048,576, so a "4 * MIB"
// row means 4,194,304 bytes.
constexpr uint32_t KIB = 1024;
// Each sprite row is 8 * MIB = 8,388,608 bytes. Each program row at index 0 is 1 * MIB, and the
// two rows are alternatives, so only one of them is picked.
constexpr uint32_t MIB = 1024 * KIB;

// The game's MAME set. Alternatives share kind and index; earlier wins.
constexpr KnownFile MAME[] = {
    {KIND_PROGRAM, 0, "tnh-p1.p1", 1 * MIB, 0, UNKNOWN, "arcade"},
    {KIND_PROGRAM, 0, "tnh-p1g.p1", 1 * MIB, 0, UNKNOWN, "gog"},
    {KIND_PROGRAM, 1, "tnh-p2.sp2", 4 * MIB, 0, UNKNOWN, nullptr},
    {KIND_FIX, 0, "tnh-s1.s1", 128 * KIB, 0, UNKNOWN, nullptr},
    {KIND_Z80, 0, "tnh-m1.m1", 128 * KIB, 0, UNKNOWN, nullptr},
    {KIND_ADPCM, 0, "tnh-v1.v1", 4 * MIB, 0, UNKNOWN, nullptr},
    {KIND_ADPCM, 1, "tnh-v2.v2", 4 * MIB, 0, UNKNOWN, nullptr},
    {KIND_ADPCM, 2, "tnh-v3.v3", 2 * MIB, 0, UNKNOWN, nullptr},
    {KIND_SPRITES, 0, "tnh-c1.c1", 8 * MIB, 0, UNKNOWN, nullptr},
    {KIND_SPRITES, 1, "tnh-c2.c2", 8 * MIB, 0, UNKNOWN, nullptr},
    {KIND_SPRITES, 2, "tnh-c3.c3", 8 * MIB, 0, UNKNOWN, nullptr},
    {KIND_SPRITES, 3, "tnh-c4.c4", 8 * MIB, 0, UNKNOWN, nullptr},
    {KIND_SPRITES, 4, "tnh-c5.c5", 8 * MIB, 0, UNKNOWN, nullptr},
    {KIND_SPRITES, 5, "tnh-c6.c6", 8 * MIB, 0, UNKNOWN, nullptr},
};
// The assert pins the row count at 14, so adding or dropping a row breaks the build until the
// count is changed too. Both program alternatives at index 0 count as separate rows.
static_assert(std::size(MAME) == 14);

// The board BIOS set (vexa.zip): every file is 128 KiB at index 0.
constexpr KnownFile SYSTEM[] = {
    {KIND_BIOS_FIX, 0, "vx-sfix.sfix", 131072, 0, UNKNOWN, nullptr},
    {KIND_BIOS_FIX, 0, "vx-sfix2.sfix", 131072, 0, UNKNOWN, nullptr},
    {KIND_ZOOM, 0, "vx-zoom.lo", 131072, 0, UNKNOWN, nullptr},
    {KIND_BIOS, 0, "vx-bios-us.bin", 131072, 0, UNKNOWN, "us"},
    {KIND_BIOS, 0, "vx-bios-us-v2.bin", 131072, 0, UNKNOWN, "us v2"},
    {KIND_BIOS, 0, "vx-bios-us-v3.bin", 131072, 0, UNKNOWN, "us v3"},
    {KIND_BIOS, 0, "vx-bios-us-v4.bin", 131072, 0, UNKNOWN, "us v4"},
    {KIND_BIOS, 0, "vx-bios-us-debug.bin", 131072, 0, UNKNOWN, "us debug"},
    {KIND_BIOS, 0, "vx-bios-eu.bin", 131072, 0, UNKNOWN, "eu"},
    {KIND_BIOS, 0, "vx-bios-eu-v2.bin", 131072, 0, UNKNOWN, "eu v2"},
    {KIND_BIOS, 0, "vx-bios-eu-v3.bin", 131072, 0, UNKNOWN, "eu v3"},
    {KIND_BIOS, 0, "vx-bios-eu-v4.bin", 131072, 0, UNKNOWN, "eu v4"},
    {KIND_BIOS, 0, "vx-bios-asia.bin", 131072, 0, UNKNOWN, "asia"},
    {KIND_BIOS, 0, "vx-bios-asia-v2.bin", 131072, 0, UNKNOWN, "asia v2"},
    {KIND_BIOS, 0, "vx-bios-asia-v3.bin", 131072, 0, UNKNOWN, "asia v3"},
    {KIND_BIOS, 0, "vx-bios-asia-v4.bin", 131072, 0, UNKNOWN, "asia v4"},
    {KIND_BIOS, 0, "vx-bios-japan.bin", 131072, 0, UNKNOWN, "japan"},
    {KIND_BIOS, 0, "vx-bios-japan-v2.bin", 131072, 0, UNKNOWN, "japan v2"},
    {KIND_BIOS, 0, "vx-bios-japan-v3.bin", 131072, 0, UNKNOWN, "japan v3"},
    {KIND_BIOS, 0, "vx-bios-japan-v4.bin", 131072, 0, UNKNOWN, "japan v4"},
    {KIND_BIOS, 0, "vx-bios-japan-debug.bin", 131072, 0, UNKNOWN, "japan debug"},
    {KIND_BIOS, 0, "vx-bios-korea.bin", 131072, 0, UNKNOWN, "korea"},
    {KIND_BIOS, 0, "vx-bios-korea-v2.bin", 131072, 0, UNKNOWN, "korea v2"},
    {KIND_BIOS, 0, "vx-bios-hong-kong.bin", 131072, 0, UNKNOWN, "hong kong"},
    {KIND_BIOS, 0, "vx-bios-taiwan.bin", 131072, 0, UNKNOWN, "taiwan"},
    {KIND_BIOS, 0, "vx-bios-brazil.bin", 131072, 0, UNKNOWN, "brazil"},
    {KIND_BIOS, 0, "vx-bios-brazil-v2.bin", 131072, 0, UNKNOWN, "brazil v2"},
    {KIND_BIOS, 0, "vx-bios-world.bin", 131072, 0, UNKNOWN, "world"},
    {KIND_BIOS, 0, "vx-bios-world-v2.bin", 131072, 0, UNKNOWN, "world v2"},
    {KIND_BIOS, 0, "vx-bios-test.bin", 131072, 0, UNKNOWN, "test"},
    {KIND_BIOS, 0, "vx-bios-development.bin", 131072, 0, UNKNOWN, "development"},
    {KIND_BIOS, 0, "vx-bios-prototype.bin", 131072, 0, UNKNOWN, "prototype"},
};
// The assert pins SYSTEM at 32 rows. Its sizes are written as 131072, which is the same value as
// 128 * KIB.
static_assert(std::size(SYSTEM) == 32);

// The output sizes agree with the MAME rows. The program is 5,242,880 bytes, or 1 MiB plus 4 MiB.
// The tiles are 50,331,648 bytes, or three sprite pairs of 2 * 8 MiB each. The ADPCM data is
// 10,485,760 bytes, or 4 + 4 + 2 MiB. Changing a MAME size without changing the matching total
// here leaves the two out of step.
constexpr GameManifest GAME = {
    "tarn",
    "Tarnhelm",
    "tarnhelm-port",
    UNKNOWN,  // GOG store product id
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
    UNKNOWN,  // SHA-256 of the first MiB of the GOG release's program
    MAME,
    0,  // video option: off for this game
};

}  // namespace

// Hands back a reference to the single constexpr GAME, which lives for the whole run, so a caller
// may hold on to it.
const GameManifest& vx_game() { return GAME; }

// The span covers all 32 SYSTEM rows in static storage. Its type matches the system parameter of
// roms_load_with.
std::span<const KnownFile> vx_system_files() { return SYSTEM; }

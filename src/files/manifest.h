// The compiled-in description of the one supported game: the PC release's
// eight region files and the two tables of known MAME files (the game's and
// the board BIOS set's). The loader learns everything about the game here.
#pragma once

#include <cstdint>
#include <span>

// A checksum text that is not known yet: such an entry is recognised by its
// name and size only and never counts as verified.
inline constexpr const char* UNKNOWN = "";

struct RegionFile {
    const char* name;    // lower case
    uint32_t size;
    const char* sha256;  // 64 lower-case hex digits, or UNKNOWN
};

// Kinds of the game table.
enum : int32_t { KIND_PROGRAM = 0, KIND_FIX = 1, KIND_Z80 = 2, KIND_ADPCM = 3, KIND_SPRITES = 4 };
// Kinds of the BIOS table.
enum : int32_t { KIND_BIOS_FIX = 0, KIND_ZOOM = 1, KIND_BIOS = 2 };

struct KnownFile {
    int32_t kind;
    int32_t index;       // position of the part within its region
    const char* name;    // MAME's file name, lower case
    uint32_t size;
    uint32_t crc32;      // meaningless while sha1 is UNKNOWN
    const char* sha1;    // 40 lower-case hex digits, or UNKNOWN
    const char* label;   // names an alternative, or nullptr
};

struct GameManifest {
    const char* short_name;
    const char* title;
    const char* project_name;
    const char* store_id;
    RegionFile files[8];  // program, BIOS, fix, BIOS fix, tiles, zoom, Z80, ADPCM
    const char* gog_program_sha256;
    std::span<const KnownFile> mame;
    int video_option;
};

enum { FILE_PROGRAM, FILE_BIOS, FILE_FIX, FILE_BIOS_FIX, FILE_TILES, FILE_ZOOM, FILE_Z80, FILE_ADPCM };

const GameManifest& vx_game();
// The board BIOS set's known files (`SYSTEM`).
std::span<const KnownFile> vx_system_files();

// The loaded game: every region of the game and the BIOS in the board's
// layout, with where it came from and its digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How one part of the game was found: the manifest's name for it, the file
// taken, how it was recognised ("name", "listed in <list file>", "suffix and
// size", "size alone", "checksum") and what its digest said ("verified",
// "digest differs", "no digest known").
struct RomMatch {
    std::string part;
    std::string file;  // its path, or "<archive>|<member>"
    std::string how;
    std::string digest;
};

struct RomSet {
    std::vector<uint8_t> program;   // 68000 program, high byte of each word first
    uint32_t program_size = 0;
    std::vector<uint8_t> bios;      // 128 KiB, high byte first
    std::vector<uint8_t> fix;       // game fix tiles, 32 bytes a tile
    uint32_t fix_size = 0;
    std::vector<uint8_t> fix_bios;  // board fix tiles, 128 KiB
    std::vector<uint8_t> tiles;     // sprite tiles, 128 bytes a tile
    uint32_t tile_count = 0;
    std::vector<uint8_t> zoom;      // zoom table, 128 KiB
    std::vector<uint8_t> z80;
    uint32_t z80_size = 0;
    std::vector<uint8_t> adpcm;
    uint32_t adpcm_size = 0;
    char location[1024] = {};
    char description[160] = {};
    char bios_label[24] = {};
    int source = 0;            // 1 PC release files, 2 MAME set
    int program_identity = 0;  // 0 unknown, 1 GOG release, 2 arcade
    int verified = 0;
    uint8_t program_digest[32] = {};  // SHA-256 of the program's first MiB, file byte order
    uint8_t program_sha256[32] = {};  // SHA-256 of the whole program, file byte order
    uint8_t bios_digest[32] = {};     // SHA-256 of the BIOS, file byte order
    std::vector<RomMatch> matches;    // one per part, in the manifest's order
    std::string notes;                // what the load skipped (a refused file list), a line each
};

extern RomSet vx_roms;

// A second folder searched besides the location when set (the window run
// sets it to the "game" folder beside the program).
extern std::string vx_roms_system_path;

// A folder whose file list (tarn-files.ini) is read besides those beside the
// game's files (the runs set it to the preferences folder).
extern std::string vx_roms_list_folder;

// Finds, checks and assembles the game at `location` (a folder or a ZIP).
// 0 with `set` filled; -1 with `set` empty and a message in `error`.
int vx_roms_load(RomSet& set, const char* location, char* error, size_t error_size);

// One line per part: "<part>: <file> (<how>; <digest>)".
std::string vx_roms_matches(const RomSet& set);

// Releases every buffer and returns the set to its empty state.
void vx_roms_free(RomSet& set);

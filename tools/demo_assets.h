// Asset generator of the demo cartridge: fonts, sprite graphics, palettes,
// the zoom table and the ADPCM samples, plus the packing of the eight PC
// release files. The same code serves the build-time tool and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Sizes of the eight release files, in loader order.
constexpr uint32_t DA_PROGRAM_SIZE = 5242880;
constexpr uint32_t DA_BIOS_SIZE = 131072;
constexpr uint32_t DA_FIX_SIZE = 131072;
constexpr uint32_t DA_BIOSFIX_SIZE = 131072;
constexpr uint32_t DA_TILES_SIZE = 50331648;
constexpr uint32_t DA_ZOOM_SIZE = 131072;
constexpr uint32_t DA_Z80_SIZE = 131072;
constexpr uint32_t DA_ADPCM_SIZE = 10485760;

// Sample rates the chip plays at: ADPCM-A is fixed at 8 MHz / 432, ADPCM-B
// follows its delta-N register (65536 = the 55,555 Hz output rate).
constexpr int DA_ADPCMA_RATE = 18519;
constexpr int DA_ADPCMB_RATE = 22050;
constexpr int DA_YM_OUTPUT_RATE = 55556;

// ---- ADPCM codecs (4-bit nibbles, high nibble first) ----
// ADPCM-A: 12-bit accumulator that wraps, 49-step table, starts at step 0.
// PCM is 16-bit; the accumulator is the top 12 bits of it.
std::vector<uint8_t> da_adpcma_encode(std::span<const int16_t> pcm);
std::vector<int16_t> da_adpcma_decode(std::span<const uint8_t> data);
// ADPCM-B: 16-bit saturating accumulator, multiplicative step 127..24576.
std::vector<uint8_t> da_adpcmb_encode(std::span<const int16_t> pcm);
std::vector<int16_t> da_adpcmb_decode(std::span<const uint8_t> data);

// ---- Tile layouts ----
// Fix tile: 8x8, 32 bytes. Sprite tile: 16x16, 128 bytes. x is the screen
// column (before any flip), y the row; colour 0 is transparent.
void da_fix_set(uint8_t* tile, int x, int y, int colour);
int da_fix_get(const uint8_t* tile, int x, int y);
void da_sprite_set(uint8_t* tile, int x, int y, int colour);
int da_sprite_get(const uint8_t* tile, int x, int y);

// Board colour word from 8-bit channels (dark bit clear).
uint16_t da_colour(int r, int g, int b);

// Vertical shrink table: byte (shrink * 256 + line) = tile slot << 4 | row.
// Shrink s keeps s + 1 of a strip's 256 lines; lines past them point at
// slot 15, row 15, which the cartridge keeps blank.
std::vector<uint8_t> da_zoom_table();

// The 5x7 glyph of a character (rows top first, bit 4 = leftmost column),
// or nullptr when the font has none. Lower case maps to upper case.
const uint8_t* da_glyph(int ch);

// ---- The whole cartridge ----
struct DemoAssets {
    std::vector<uint8_t> fix;       // cartridge fix tiles
    std::vector<uint8_t> biosfix;   // board fix tiles
    std::vector<uint8_t> tiles;     // sprite tiles
    std::vector<uint8_t> zoom;
    std::vector<uint8_t> adpcm;
    std::vector<uint8_t> banks;     // program bytes 0x100000..end, big-endian
    std::string m68k_layout;        // equates for the 68000 sources
    std::string m68k_tables;        // data blocks for the game
    std::string z80_layout;         // equates for the sound driver
    std::string z80_tables;         // data blocks for the sound driver
};

// Builds every generated region and the include texts. Deterministic.
DemoAssets da_build_assets();

// Lays out the eight release files from the assets and the three assembled
// programs (68000 binaries big-endian as assembled). Returns 0, or -1 with
// a message when a program does not fit.
struct DemoFiles {
    std::vector<uint8_t> program, bios, fix, biosfix, tiles, zoom, z80, adpcm;
};
int da_pack(const DemoAssets& assets, std::span<const uint8_t> game, std::span<const uint8_t> bios,
            std::span<const uint8_t> driver, DemoFiles& out, std::string& error);

// The stand-in game's title screen shows this tile (a helm emblem) on its
// trigger sprite; the demo's tiles leave it blank, so the stand-in's pack
// draws it in.
constexpr uint32_t DA_STANDIN_TITLE_TILE = 0x309CA;
void da_standin_tiles(std::vector<uint8_t>& tiles);
// The helm emblem of the stand-in's title screen (and the program's icon):
// the colour index (0 none, 1 crest, 2..5 the dome's shades from the top,
// 8 outline) of pixel (x, y) of its 16 x 16 picture.
int da_helm(int x, int y);

// Release file names, in loader order.
extern const char* const DA_FILE_NAMES[8];

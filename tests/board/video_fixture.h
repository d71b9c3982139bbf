// Shared set-up of the video chip tests: a zeroed board, a synthetic set of
// tiles written with the board's byte layouts, and small helpers to place
// sprites and fix tiles and to run the line starts of a frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/runtime.h"
#include "board/video.h"
#include "files/romset.h"

namespace vt {

constexpr int SPRITE_TILES = 64;
constexpr int BIOS_FIX_TILES = 4096;
constexpr int CART_FIX_TILES = 512;

// Marker colours: entry i of the normal half is 0xFF000000 | i, of the
// shadow half 0xFF800000 | i, so a pixel names the entry it came from.
inline uint32_t entry(int bank, int palette, int colour, int shadow = 0) {
    return 0xFF000000u | (shadow ? 0x800000u : 0u) |
           static_cast<uint32_t>(bank * 4096 + palette * 16 + colour);
}
inline uint32_t backdrop(int bank = 0, int shadow = 0) { return entry(bank, 255, 15, shadow); }

// Sprite tile pixel (row r, column p) with the byte rule of the tile ROM:
// byte 8r + ((p ^ 7) >> 1), high nibble when (p ^ 7) is odd.
inline void set_sprite_pixel(int tile, int r, int p, int colour) {
    uint8_t& b = vx_roms.tiles[tile * 128 + 8 * r + ((p ^ 7) >> 1)];
    if ((p ^ 7) & 1)
        b = static_cast<uint8_t>((b & 0x0F) | colour << 4);
    else
        b = static_cast<uint8_t>((b & 0xF0) | colour);
}
inline int sprite_pixel(int tile, int r, int p) {
    uint8_t b = vx_roms.tiles[tile * 128 + 8 * r + ((p ^ 7) >> 1)];
    return ((p ^ 7) & 1) ? b >> 4 : b & 0xF;
}

// Fix tile pixel: byte 4r + (p >> 1), low nibble for even p.
inline void set_fix_pixel(std::vector<uint8_t>& rom, int tile, int r, int p, int colour) {
    uint8_t& b = rom[tile * 32 + 4 * r + (p >> 1)];
    if (p & 1)
        b = static_cast<uint8_t>((b & 0x0F) | colour << 4);
    else
        b = static_cast<uint8_t>((b & 0xF0) | colour);
}

// Sprite control words. `top` is the first video line of the sprite.
inline void set_sprite(int s, int x, int top, int size, int vshrink = 255, int hshrink = 15,
                       bool sticky = false) {
    vx.vram[0x8000 + s] = static_cast<uint16_t>(hshrink << 8 | vshrink);
    vx.vram[0x8200 + s] =
        static_cast<uint16_t>(((512 - top) & 0x1FF) << 7 | (sticky ? 0x40 : 0) | size);
    vx.vram[0x8400 + s] = static_cast<uint16_t>((x & 0x1FF) << 7);
}
inline void chain_sprite(int s, int hshrink = 15) {
    vx.vram[0x8000 + s] = static_cast<uint16_t>(hshrink << 8);
    vx.vram[0x8200 + s] = 0x40;
}
// Tile slot of a sprite: tile number and attributes.
inline void set_slot(int s, int slot, uint32_t tile, int palette, int attr_low = 0) {
    vx.vram[s * 64 + slot * 2] = static_cast<uint16_t>(tile & 0xFFFF);
    vx.vram[s * 64 + slot * 2 + 1] =
        static_cast<uint16_t>(palette << 8 | ((tile >> 16) & 0xF) << 4 | attr_low);
}
inline void set_fix(int column, int map_row, int tile, int palette) {
    vx.vram[0x7000 + column * 32 + map_row] = static_cast<uint16_t>(palette << 12 | tile);
}

// Runs the line starts 0..last (lists are built at each start, line e is
// drawn at the start of line e + 1).
inline void run_lines(int first, int last) {
    for (int line = first; line <= last; ++line) vx_video_line_start(line);
}
inline void run_frame() { run_lines(0, 240); }

// Pixel at screen (x, row) where row = video line - 16.
inline uint32_t px(int x, int row) { return vx.frame[row * 320 + x]; }

void write_png(const std::string& name, const uint32_t* pixels);

// The same cases run against both renderers; the suite names tell them apart.
#ifdef TARN_VIDEO_SCALAR
#define VIDEO_SUITE(name) name##Scalar
#else
#define VIDEO_SUITE(name) name
#endif

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace vt

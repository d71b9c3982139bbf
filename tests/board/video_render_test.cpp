// The line renderer: fix layer, sprites with their shrink, flips, chains,
// wrap and animation, the per-line lists and the layer order.
#include <cstring>
#include <vector>

#include "video_fixture.h"

namespace vt {
namespace {

using VIDEO_SUITE(VideoRender) = VideoTest;

// Fills every pixel of a sprite tile with one colour.
void solid_tile(int tile, int colour) {
    for (int r = 0; r < 16; ++r)
        for (int p = 0; p < 16; ++p) set_sprite_pixel(tile, r, p, colour);
}

// ---------------------------------------------------------------------------
// Fix layer

TEST_F(VIDEO_SUITE(VideoRender), FixTilePixelsFromEitherRom) {
    struct Case {
        const char* name;
        int cart_fix;
        int stored_tile;  // tile written in the chosen ROM
        int map_tile;     // tile number in the map word (masked by the ROM's size)
        int palette;
    };
    const Case cases[] = {
        {"board fix ROM", 0, 0x123, 0x123, 5},
        {"cartridge fix ROM", 1, 3, 3, 9},
        {"cartridge tile number masked to its size", 1, 3, 0x203, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<uint8_t>& rom = c.cart_fix ? vx_roms.fix : vx_roms.fix_bios;
        std::vector<uint8_t>& other = c.cart_fix ? vx_roms.fix_bios : vx_roms.fix;
        for (int r = 0; r < 8; ++r)
            for (int p = 0; p < 8; ++p) {
                set_fix_pixel(rom, c.stored_tile, r, p, (r * 8 + p * 3) % 16);
                set_fix_pixel(other, c.stored_tile, r, p, 15);
                set_fix_pixel(other, c.map_tile & 0x1FF, r, p, 15);
            }
        vx.cart_fix = static_cast<uint8_t>(c.cart_fix);
        set_fix(7, 4, c.map_tile, c.palette);  // map row 4: lines 32-39
        run_frame();
        for (int r = 0; r < 8; ++r)
            for (int p = 0; p < 8; ++p) {
                const int colour = (r * 8 + p * 3) % 16;
                const uint32_t want = colour ? entry(0, c.palette, colour) : backdrop();
                ASSERT_EQ(px(56 + p, 16 + r), want) << "r=" << r << " p=" << p;
            }
        EXPECT_EQ(px(55, 16), backdrop());
        EXPECT_EQ(px(64, 16), backdrop());
        EXPECT_EQ(px(56, 15), backdrop());
        EXPECT_EQ(px(56, 24), backdrop());
    }
}

// ---------------------------------------------------------------------------
// Sprite tile and flips

TEST_F(VIDEO_SUITE(VideoRender), SpriteTileEveryFlip) {
    const int tile = 5;
    for (int r = 0; r < 16; ++r)
        for (int p = 0; p < 16; ++p) set_sprite_pixel(tile, r, p, (r + 3 * p) % 16);
    for (int attr = 0; attr < 4; ++attr) {
        const bool hflip = attr & 1, vflip = attr & 2;
        SCOPED_TRACE(testing::Message() << "hflip=" << hflip << " vflip=" << vflip);
        set_sprite(1, 40, 24, 1);
        set_slot(1, 0, tile, 7, attr);
        run_frame();
        for (int rr = 0; rr < 16; ++rr)
            for (int pp = 0; pp < 16; ++pp) {
                const int c = sprite_pixel(tile, vflip ? 15 - rr : rr, hflip ? 15 - pp : pp);
                const uint32_t want = c ? entry(0, 7, c) : backdrop();
                ASSERT_EQ(px(40 + pp, 8 + rr), want) << "row " << rr << " column " << pp;
            }
        for (int pp = 39; pp <= 56; ++pp) {
            EXPECT_EQ(px(pp, 7), backdrop());
            EXPECT_EQ(px(pp, 24), backdrop());
        }
        EXPECT_EQ(px(39, 10), backdrop());
        EXPECT_EQ(px(56, 10), backdrop());
    }
}

// ---------------------------------------------------------------------------
// Line mapping: vertical shrink through the zoom table, the lower half of the
// 512-line space, sizes above 32 with their mirrored repetition.

TEST_F(VIDEO_SUITE(VideoRender), LineMapping) {
    // Tile 10 + slot for each slot; row r is identified by its first two
    // columns: (r & 7) + 1 and (r >> 3) + 1. The palette names the slot.
    for (int slot = 0; slot < 32; ++slot)
        for (int r = 0; r < 16; ++r) {
            set_sprite_pixel(10 + slot, r, 0, (r & 7) + 1);
            set_sprite_pixel(10 + slot, r, 1, (r >> 3) + 1);
        }
    struct Case {
        int size, vshrink, d, vflip;
        int slot, row;  // expected; slot -1: nothing drawn
    };
    // The test zoom table maps line v of shrink vs (v <= vs) to source line
    // v * 256 / (vs + 1): slot in the high nibble, row in the low one.
    const Case cases[] = {
        {1, 255, 0, 0, 0, 0},
        {1, 255, 5, 0, 0, 5},
        {1, 255, 15, 0, 0, 15},
        {1, 255, 16, 0, -1, 0},      // past a one-tile sprite
        {1, 255, 5, 1, 0, 10},       // vertical flip
        {2, 255, 20, 0, 1, 4},
        {1, 127, 3, 0, 0, 6},        // shrink 127: every other source line
        {2, 127, 9, 0, 1, 2},
        {31, 255, 300, 0, 18, 12},   // lower half: slots mirrored onto 16-31
        {32, 63, 64, 0, 15, 15},     // size 32: no repetition
        {33, 63, 0, 0, 0, 0},
        {33, 63, 5, 0, 1, 4},
        {33, 63, 63, 0, 15, 12},
        {33, 63, 64, 0, 16, 3},      // mirrored repetition
        {33, 63, 127, 0, 31, 15},
        {33, 63, 128, 0, 0, 0},      // next repetition
        {33, 63, 200, 0, 18, 3},
        {33, 63, 256, 0, 0, 0},      // lower half, mirrored back
        {33, 63, 300, 0, 11, 0},
        {33, 63, 400, 0, 4, 0},
        {33, 63, 450, 0, 16, 11},
        {33, 63, 450, 1, 16, 4},
        {33, 255, 256, 0, 16, 0},
        {33, 255, 511, 0, 31, 15},
    };
    const int line = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " vs " << c.vshrink << " d "
                                        << c.d << " vflip " << c.vflip);
        set_sprite(1, 60, (line - c.d) & 0x1FF, c.size, c.vshrink);
        for (int slot = 0; slot < 32; ++slot) set_slot(1, slot, 10 + slot, 1 + slot, c.vflip ? 2 : 0);
        uint32_t row[320];
        for (uint32_t& p : row) p = 0;
        const uint16_t list[1] = {1};
        draw_list(row, vx.palette_argb, line, list, 0);
        if (c.slot < 0) {
            EXPECT_EQ(row[60], 0u);
            continue;
        }
        EXPECT_EQ(row[60], entry(0, 1 + c.slot, (c.row & 7) + 1));
        EXPECT_EQ(row[61], entry(0, 1 + c.slot, (c.row >> 3) + 1));
    }
}

// ---------------------------------------------------------------------------
// Horizontal shrink

TEST_F(VIDEO_SUITE(VideoRender), HorizontalShrinkColumns) {
    // Masks of drawn columns, bit 15 = leftmost column.
    const uint16_t masks[16] = {0x0080, 0x0880, 0x0888, 0x2888, 0x288A, 0x2A8A, 0x2AAA, 0xAAAA,
                                0xAAEA, 0xBAEA, 0xBAEB, 0xBBEB, 0xBBEF, 0xFBEF, 0xFBFF, 0xFFFF};
    // Row 0: column p has colour p + 1 (column 15 clear); row 1: colour p
    // (column 0 clear). Together they name every column.
    const int tile = 3;
    for (int p = 0; p < 16; ++p) {
        set_sprite_pixel(tile, 0, p, p < 15 ? p + 1 : 0);
        set_sprite_pixel(tile, 1, p, p);
    }
    for (int hs = 0; hs < 16; ++hs) {
        SCOPED_TRACE(testing::Message() << "shrink " << hs);
        set_sprite(1, 100, 16, 1, 255, hs);
        set_slot(1, 0, tile, 4);
        run_lines(0, 18);
        int j = 0;
        for (int p = 0; p < 16; ++p) {
            if (!(masks[hs] & (0x8000 >> p))) continue;
            EXPECT_EQ(px(100 + j, 0), p < 15 ? entry(0, 4, p + 1) : backdrop()) << "column " << p;
            EXPECT_EQ(px(100 + j, 1), p > 0 ? entry(0, 4, p) : backdrop()) << "column " << p;
            ++j;
        }
        EXPECT_EQ(j, hs + 1);
        EXPECT_EQ(px(100 + j, 0), backdrop());
        EXPECT_EQ(px(100 + j, 1), backdrop());
        EXPECT_EQ(px(99, 0), backdrop());
    }
}

// ---------------------------------------------------------------------------
// Horizontal position: clipping and the wrap of sprites left of the screen

TEST_F(VIDEO_SUITE(VideoRender), HorizontalPositionAndWrap) {
    const int tile = 2;
    for (int p = 0; p < 16; ++p) set_sprite_pixel(tile, 0, p, p);  // column 0 clear
    struct Case {
        int x, hs;
        int screen_first, column_first, count;  // columns drawn at screen_first...
    };
    const Case cases[] = {
        {500, 15, 0, 12, 4},   // 12 columns hidden left of the screen
        {511, 15, 0, 1, 15},   // one column hidden
        {497, 15, 0, 15, 1},   // only the last column shows
        {496, 15, 0, 0, 0},    // 496: nothing reaches the screen
        {320, 15, 0, 0, 0},    // off the right edge
        {400, 15, 0, 0, 0},
        {310, 15, 310, 0, 10}, // clipped on the right, no wrap to the left
        {0, 15, 0, 0, 16},
        {500, 7, 0, 0, 0},     // shrunk: the 8 columns end at 507
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " shrink " << c.hs);
        set_sprite(1, c.x, 16, 1, 255, c.hs);
        set_slot(1, 0, tile, 6);
        run_lines(0, 17);
        std::vector<uint32_t> want(320, backdrop());
        for (int i = 0; i < c.count; ++i) {
            const int col = c.column_first + i;
            if (col) want[c.screen_first + i] = entry(0, 6, col);
        }
        for (int x = 0; x < 320; ++x) ASSERT_EQ(px(x, 0), want[x]) << "screen x " << x;
    }
    // Shrink 7 draws the even columns: at x 505 the eighth (column 14) lands
    // on screen x 0.
    set_sprite(1, 505, 16, 1, 255, 7);
    run_lines(0, 17);
    EXPECT_EQ(px(0, 0), entry(0, 6, 14));
    EXPECT_EQ(px(1, 0), backdrop());
}

// ---------------------------------------------------------------------------
// Chains

TEST_F(VIDEO_SUITE(VideoRender), ChainedSprites) {
    solid_tile(1, 1);
    struct Case {
        const char* name;
        int head_x;
        std::vector<int> shrinks;  // head first
        std::vector<int> starts;   // expected screen x of each, -1 not drawn
    };
    const std::vector<Case> cases = {
        {"full width forms a strip", 100, {15, 15, 15, 15}, {100, 116, 132, 148}},
        {"each follows the previous one's width", 100, {15, 7, 3, 0}, {100, 116, 124, 128}},
        {"skipped members still advance", 480, {15, 15, 15}, {-1, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        solid_tile(1, 1);
        const int n = static_cast<int>(c.shrinks.size());
        set_sprite(10, c.head_x, 30, 2, 255, c.shrinks[0]);
        for (int i = 1; i < n; ++i) {
            chain_sprite(10 + i, c.shrinks[i]);
            // The members' own X words are ignored.
            vx.vram[0x8400 + 10 + i] = 7 << 7;
        }
        for (int i = 0; i < n; ++i)
            for (int slot = 0; slot < 2; ++slot) set_slot(10 + i, slot, 1, 20 + i);
        run_frame();
        for (int line = 30; line < 62; ++line) {
            std::vector<uint32_t> want(320, backdrop());
            for (int i = 0; i < n; ++i)
                if (c.starts[i] >= 0)
                    for (int k = 0; k <= c.shrinks[i]; ++k) want[c.starts[i] + k] = entry(0, 20 + i, 1);
            for (int x = 0; x < 320; ++x) ASSERT_EQ(px(x, line - 16), want[x]) << "line " << line << " x " << x;
        }
        // The members take the head's height: nothing on the next line.
        for (int x = 0; x < 320; ++x) ASSERT_EQ(px(x, 62 - 16), backdrop()) << "x " << x;
    }
}

// ---------------------------------------------------------------------------
// Per-line sprite lists

std::vector<int> listed(int line) {
    const uint16_t* list = vx.vram + 0x8600 + (line & 1) * 0x80;
    std::vector<int> out;
    for (int i = 0; i < 97 && list[i]; ++i) out.push_back(list[i]);
    return out;
}

TEST_F(VIDEO_SUITE(VideoRender), SpriteListSelection) {
    struct Case {
        const char* name;
        int line;
        std::vector<int> want;
    };
    set_sprite(1, 0, 50, 0);       // size 0: never listed
    chain_sprite(2);               // chained to a size-0 head: never listed
    set_sprite(3, 0, 300, 32);     // size 32: every line
    set_sprite(4, 0, 300, 40);     // size 40: every line
    set_sprite(5, 0, 500, 2);      // lines 500-511 and 0-19
    set_sprite(6, 0, 50, 1);       // lines 50-65
    chain_sprite(7);               // takes 6's lines
    vx.vram[0x8200 + 7] |= 3;      // its own size is ignored
    const Case cases[] = {
        {"wrapped past line 511", 5, {3, 4, 5}},
        {"last wrapped line", 19, {3, 4, 5}},
        {"after the wrapped sprite", 20, {3, 4}},
        {"chain head and member", 50, {3, 4, 6, 7}},
        {"last line of the chain", 65, {3, 4, 6, 7}},
        {"below the chain", 66, {3, 4}},
        {"line 263", 263, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stale entries from an earlier line must be cleared.
        for (int i = 0; i < 97; ++i) vx.vram[0x8600 + (c.line & 1) * 0x80 + i] = 0x55;
        vx_video_line_start(c.line);
        EXPECT_EQ(listed(c.line), c.want);
        for (size_t i = c.want.size(); i <= 96; ++i)
            EXPECT_EQ(vx.vram[0x8600 + (c.line & 1) * 0x80 + i], 0) << "entry " << i;
    }
}

TEST_F(VIDEO_SUITE(VideoRender), AtMost96SpritesPerLine) {
    solid_tile(1, 1);
    for (int s = 1; s <= 100; ++s) {
        set_sprite(s, s * 3, 50, 1, 255, 0);  // one column each, at x = 3s + 0
        set_slot(s, 0, 1, s);
    }
    vx.vram[0x8600 + 97] = 0xBEEF;  // past the list area: never written
    run_lines(0, 50);
    std::vector<int> want;
    for (int s = 1; s <= 96; ++s) want.push_back(s);
    EXPECT_EQ(listed(50), want);
    run_lines(51, 240);
    for (int s = 1; s <= 100; ++s)
        EXPECT_EQ(px(s * 3, 50 - 16), s <= 96 ? entry(0, s, 1) : backdrop()) << "sprite " << s;
    // Later even lines reuse the list: all 97 entries cleared, the word after kept.
    for (int i = 0; i <= 96; ++i) EXPECT_EQ(vx.vram[0x8600 + i], 0) << "entry " << i;
    EXPECT_EQ(vx.vram[0x8600 + 97], 0xBEEF);
}

TEST_F(VIDEO_SUITE(VideoRender), ListEndDrawsTheNextEntryAsSpriteZero) {
    solid_tile(1, 1);
    // Sprites 0, 7, 8 and 9 all cover line 99 at x 100; their palettes name them.
    for (int s : {0, 7, 8, 9}) {
        set_sprite(s, 100, 90, 1);
        set_slot(s, 0, 1, 30 + s);
    }
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> entries;  // index, sprite
        int on_top;
    };
    std::vector<std::pair<int, int>> full;
    for (int i = 0; i < 95; ++i) full.push_back({i, 7});
    full.push_back({95, 8});
    full.push_back({96, 9});  // entry 96 is never drawn
    const std::vector<Case> cases = {
        {"empty list draws sprite 0", {}, 0},
        {"one entry, then sprite 0", {{0, 7}}, 0},
        {"gap inside the list", {{0, 7}, {2, 8}}, 0},
        {"full list ends at entry 95", full, 8},
        {"entry 95 alone", {{95, 9}}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_lines(0, 99);
        uint16_t* list = vx.vram + 0x8680;  // line 99's list
        for (int i = 0; i < 97; ++i) list[i] = 0;
        for (auto [i, s] : c.entries) list[i] = static_cast<uint16_t>(s);
        vx_video_line_start(100);  // draws line 99
        EXPECT_EQ(px(100, 99 - 16), entry(0, 30 + c.on_top, 1));
    }
}

// ---------------------------------------------------------------------------
// Tile numbers: the high bits from the attributes, the mask and the limit

TEST_F(VIDEO_SUITE(VideoRender), TileNumberMaskAndLimit) {
    struct Case {
        uint32_t tile_count;
        uint32_t tile;    // 20-bit number in the slot
        int colour;       // colour of the tile drawn, 0 when skipped
    };
    const Case cases[] = {
        {64, 5, 5},
        {64, 69, 5},           // masked to 6 bits
        {48, 50, 0},           // mask 63 keeps 50, above the count: skipped
        {48, 0x10005, 5},      // high bits masked away
        {0x10010, 0x10005, 9}, // high bits from the attribute word
        {0x10010, 0x1000F, 11},
        {0x10010, 0x10010, 0}, // at the count: skipped
        {0x10010, 0x20005, 5}, // mask 0x1FFFF
        {64, 0x1000F, 15},     // smaller count again: the mask follows it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "count 0x" << c.tile_count << " tile 0x" << c.tile);
        vx_roms.tiles.assign(static_cast<size_t>(c.tile_count) * 128, 0);
        vx_roms.tile_count = c.tile_count;
        solid_tile(5, 5);
        solid_tile(15, 15);
        if (c.tile_count > 0x10005) {
            solid_tile(0x10005, 9);
            solid_tile(0x1000F, 11);
        }
        set_sprite(1, 0, 16, 1);
        set_slot(1, 0, c.tile, 2);
        run_lines(0, 17);
        EXPECT_EQ(px(3, 0), c.colour ? entry(0, 2, c.colour) : backdrop());
    }
}

// ---------------------------------------------------------------------------
// Auto-animation

TEST_F(VIDEO_SUITE(VideoRender), AnimationCounterTicks) {
    vx_video_write(3, 0x0200);  // a step every third tick
    const int want[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4};
    for (int i = 0; i < 10; ++i) {
        vx_video_anim_tick();
        EXPECT_EQ(vx.anim_counter, want[i]) << "tick " << i + 1;
    }
    vx_video_write(3, 0x0000);  // speed 0 takes effect after the pending wait
    vx_video_anim_tick();
    vx_video_anim_tick();
    EXPECT_EQ(vx.anim_counter, 4);
    vx_video_anim_tick();
    EXPECT_EQ(vx.anim_counter, 5);
    vx_video_anim_tick();
    EXPECT_EQ(vx.anim_counter, 6);
    vx.anim_counter = 255;
    vx_video_anim_tick();
    EXPECT_EQ(vx.anim_counter, 0);
}

TEST_F(VIDEO_SUITE(VideoRender), AutoAnimationFrames) {
    for (int t = 16; t < 31; ++t) solid_tile(t, t - 15);
    struct Case {
        int attr;      // attribute bits 2-3
        int anim_off;
        uint32_t base;
        int counter;
        int shown;     // tile expected
    };
    const Case cases[] = {
        {8, 0, 16, 0, 16}, {8, 0, 16, 5, 21}, {8, 0, 16, 13, 21}, {8, 0, 19, 7, 23},
        {4, 0, 21, 0, 20}, {4, 0, 21, 3, 23}, {4, 0, 21, 6, 22},
        {12, 0, 16, 6, 22},  // both bits: eight frames
        {8, 1, 17, 5, 17}, {4, 1, 21, 3, 21}, {0, 0, 17, 5, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attr " << c.attr << " off " << c.anim_off << " base "
                                        << c.base << " counter " << c.counter);
        vx.anim_off = static_cast<uint8_t>(c.anim_off);
        vx.anim_counter = static_cast<uint8_t>(c.counter);
        set_sprite(1, 0, 16, 1);
        set_slot(1, 0, c.base, 3, c.attr);
        run_lines(0, 17);
        EXPECT_EQ(px(0, 0), entry(0, 3, c.shown - 15));
    }
}

// ---------------------------------------------------------------------------
// Layers, palette selection, raster changes

TEST_F(VIDEO_SUITE(VideoRender), LayerOrderAndHiding) {
    solid_tile(1, 1);
    solid_tile(2, 2);
    set_sprite(1, 100, 32, 1);
    set_slot(1, 0, 1, 10);
    set_sprite(2, 108, 32, 1);  // overlaps sprite 1's right half
    set_slot(2, 0, 2, 11);
    // Fix tile 1 at column 13 (x 104-111), map row 4 (lines 32-39):
    // colour 3 in its left half, transparent on the right.
    for (int r = 0; r < 8; ++r)
        for (int p = 0; p < 4; ++p) set_fix_pixel(vx_roms.fix_bios, 1, r, p, 3);
    set_fix(13, 4, 1, 2);
    struct Case {
        uint8_t hide;
        uint32_t at[4];  // x 100, 104, 108, 116
    };
    const Case cases[] = {
        {0, {entry(0, 10, 1), entry(0, 2, 3), entry(0, 11, 2), entry(0, 11, 2)}},
        {1, {backdrop(), entry(0, 2, 3), backdrop(), backdrop()}},
        {2, {entry(0, 10, 1), entry(0, 10, 1), entry(0, 11, 2), entry(0, 11, 2)}},
        {3, {backdrop(), backdrop(), backdrop(), backdrop()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hide " << int(c.hide));
        vx_dbg.hide = c.hide;
        run_frame();
        const int xs[4] = {100, 104, 108, 116};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(px(xs[i], 16), c.at[i]) << "x " << xs[i];
    }
}

TEST_F(VIDEO_SUITE(VideoRender), ShadowAndBankChooseThePaletteHalf) {
    solid_tile(1, 4);
    set_sprite(1, 0, 16, 1);
    set_slot(1, 0, 1, 8);
    for (int r = 0; r < 8; ++r) set_fix_pixel(vx_roms.fix_bios, 1, r, 0, 6);
    set_fix(10, 2, 1, 3);
    for (int shadow = 0; shadow < 2; ++shadow)
        for (int bank = 0; bank < 2; ++bank) {
            SCOPED_TRACE(testing::Message() << "shadow " << shadow << " bank " << bank);
            vx.shadow = static_cast<uint8_t>(shadow);
            vx.palette_bank = static_cast<uint8_t>(bank);
            run_frame();
            EXPECT_EQ(px(0, 0), entry(bank, 8, 4, shadow));
            EXPECT_EQ(px(80, 0), entry(bank, 3, 6, shadow));
            EXPECT_EQ(px(200, 100), backdrop(bank, shadow));
        }
}

TEST_F(VIDEO_SUITE(VideoRender), PaletteWriteBetweenLines) {
    vx_palette_write(4095, 0x0F00);  // backdrop of bank 0: red
    vx_palette_write(4096 + 4095, 0x000F);
    run_lines(0, 120);               // lines up to 119 drawn
    vx_palette_write(4095, 0x00F0);  // now green
    run_lines(121, 240);
    for (int row = 0; row < 224; ++row) {
        const uint32_t want = row + 16 <= 119 ? 0xFFF70000u : 0xFF00F700u;
        ASSERT_EQ(px(0, row), want) << "row " << row;
        ASSERT_EQ(px(319, row), want) << "row " << row;
    }
}

TEST_F(VIDEO_SUITE(VideoRender), OnlyVisibleLinesAreDrawn) {
    for (uint32_t& p : vx.frame) p = 0x12345678;
    run_lines(0, 16);
    run_lines(241, 263);
    for (uint32_t p : vx.frame) ASSERT_EQ(p, 0x12345678u);
    vx_video_line_start(17);
    EXPECT_EQ(px(0, 0), backdrop());
    EXPECT_EQ(px(0, 1), 0x12345678u);
    vx_video_line_start(240);
    EXPECT_EQ(px(0, 223), backdrop());
}

// ---------------------------------------------------------------------------
// Debug boxes and the sprite capture

TEST_F(VIDEO_SUITE(VideoRender), DebugBoxesOfTheLastFrame) {
    solid_tile(1, 1);
    set_sprite(1, 500, 20, 1);        // rows 4-19, x -12..3
    set_slot(1, 0, 1, 1);
    set_sprite(2, 50, 40, 1, 255, 3); // rows 24-39, x 50..53
    set_slot(2, 0, 1, 1);
    set_sprite(3, 400, 40, 1);        // off screen: no box
    set_slot(3, 0, 1, 1);

    vx_video_debug_reset_boxes();
    run_frame();  // panel off: nothing recorded
    EXPECT_LT(vx_dbg.boxes[1].x1, vx_dbg.boxes[1].x0);
    EXPECT_LT(vx_dbg.boxes_building[1].x1, vx_dbg.boxes_building[1].x0);

    vx_dbg.enabled = 1;
    vx_video_debug_reset_boxes();
    run_frame();
    struct Box {
        int s, x0, x1, y0, y1;
    };
    for (const Box& b : {Box{1, -12, 3, 4, 19}, Box{2, 50, 53, 24, 39}}) {
        const VxDebugBox& got = vx_dbg.boxes[b.s];
        EXPECT_EQ(got.x0, b.x0) << "sprite " << b.s;
        EXPECT_EQ(got.x1, b.x1) << "sprite " << b.s;
        EXPECT_EQ(got.y0, b.y0) << "sprite " << b.s;
        EXPECT_EQ(got.y1, b.y1) << "sprite " << b.s;
        EXPECT_LT(vx_dbg.boxes_building[b.s].x1, vx_dbg.boxes_building[b.s].x0);
    }
    EXPECT_LT(vx_dbg.boxes[3].x1, vx_dbg.boxes[3].x0);
}

TEST_F(VIDEO_SUITE(VideoRender), CaptureSelectedSprites) {
    solid_tile(1, 1);
    // 100 sprites on line 50, a chain whose head lies outside the range.
    for (int s = 1; s <= 100; ++s) {
        set_sprite(s, s * 3, 50, 1, 255, 0);
        set_slot(s, 0, 1, s);
    }
    set_sprite(200, 250, 100, 1);
    set_slot(200, 0, 1, 200);
    chain_sprite(201);
    set_slot(201, 0, 1, 201);
    run_frame();
    std::vector<uint32_t> frame_before(vx.frame, vx.frame + 320 * 224);

    std::vector<uint32_t> image(320 * 224, 0xDEADBEEF);
    vx_video_capture_sprites(image.data(), 97, 201);
    std::vector<uint32_t> want(320 * 224, 0);
    for (int line = 50; line < 66; ++line)
        for (int s = 97; s <= 100; ++s) want[(line - 16) * 320 + s * 3] = entry(0, s, 1);
    for (int line = 100; line < 116; ++line)
        for (int x = 0; x < 16; ++x) {
            want[(line - 16) * 320 + 250 + x] = entry(0, 200, 1);  // head
            want[(line - 16) * 320 + 266 + x] = entry(0, 201, 1);  // member
        }
    for (size_t i = 0; i < want.size(); ++i) {
        if (image[i] != want[i]) {
            write_png("video_capture", image.data());
            FAIL() << "pixel " << i % 320 << "," << i / 320 << ": " << std::hex << image[i]
                   << " want " << want[i];
        }
    }
    EXPECT_EQ(std::memcmp(frame_before.data(), vx.frame, sizeof vx.frame), 0);

    // Only the chain member: it keeps its place after the head.
    vx_video_capture_sprites(image.data(), 201, 201);
    EXPECT_EQ(image[(100 - 16) * 320 + 249], 0u);
    EXPECT_EQ(image[(100 - 16) * 320 + 250], 0u);
    EXPECT_EQ(image[(100 - 16) * 320 + 266], entry(0, 201, 1));
    EXPECT_EQ(image[(100 - 16) * 320 + 281], entry(0, 201, 1));
    EXPECT_EQ(image[(100 - 16) * 320 + 282], 0u);
}

}  // namespace
}  // namespace vt

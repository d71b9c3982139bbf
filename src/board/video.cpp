// The video chip: VRAM and its address registers, the animation and raster
// timer registers, palette conversion through the resistor-DAC level table,
// and the line renderer (backdrop, up to 96 sprites, fix layer on top).
#include "board/video.h"

#include <array>
#include <bit>
#include <cstring>

#include "board/board.h"
#include "board/irq.h"
#include "board/timing.h"
#include "files/romset.h"

// Whole tile rows are blended four pixels at a time with SSE2 where the
// target has it (every x86-64); elsewhere, and when TARN_VIDEO_SCALAR is
// defined (the tests build both), one pixel at a time.
#if !defined(TARN_VIDEO_SCALAR) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define VX_VIDEO_SSE2 1
#include <emmintrin.h>
#else
#define VX_VIDEO_SSE2 0
#endif

void (*vx_on_vblank_ack)();
VxDebug vx_dbg;

namespace {

// VRAM word addresses of the sprite control blocks and the fix map.
constexpr unsigned SHRINK_WORDS = 0x8000;
constexpr unsigned Y_WORDS = 0x8200;
constexpr unsigned X_WORDS = 0x8400;
constexpr unsigned LINE_LISTS = 0x8600;
constexpr unsigned FIX_MAP = 0x7000;
constexpr int LIST_MAX = 96;
constexpr int FIRST_VISIBLE = 16;
constexpr int LAST_VISIBLE = 239;

// ---------------------------------------------------------------------------
// Colour levels. Each channel drives a weighted resistor ladder; the dark bit
// and the shadow latch pull the whole ladder down, which gives four sets of
// weights. The intensity is the sum of the weights of the set bits (bit 0
// first, in double precision) plus one half, truncated.
constexpr double LEVEL_WEIGHTS[4][5] = {
    {7.798672592135616, 13.824919571647138, 30.41482302112592, 64.71238937235331, 138.24919544273797},
    {7.68686266130631, 13.626711058241233, 29.978764292156193, 63.78460484312224, 136.26711031260342},
    {4.344280136891657, 7.701223865943128, 16.94269248474365, 36.04828186332771, 77.01223850694706},
    {4.309362772846391, 7.639324902513568, 16.80651476536203, 35.75854203500974, 76.39324887387703},
};

constexpr std::array<std::array<uint8_t, 4>, 32> make_levels() {
    std::array<std::array<uint8_t, 4>, 32> t{};
    for (int v = 0; v < 32; ++v) {
        for (int variant = 0; variant < 4; ++variant) {
            double sum = 0.0;
            for (int bit = 0; bit < 5; ++bit)
                if (v & (1 << bit)) sum += LEVEL_WEIGHTS[variant][bit];
            t[v][variant] = static_cast<uint8_t>(sum + 0.5);
        }
    }
    return t;
}
constexpr auto LEVEL = make_levels();
static_assert(LEVEL[31][0] == 255 && LEVEL[31][3] == 141);

// ---------------------------------------------------------------------------
// Horizontal shrink: for each shrink value the nibble shifts of the drawn
// columns, left to right, into a 64-bit row word whose top nibble is tile
// column 0.
struct ColumnPlan {
    uint8_t shift[16];
};
constexpr std::array<ColumnPlan, 16> make_plans() {
    std::array<ColumnPlan, 16> plans{};
    for (int s = 0; s < 16; ++s) {
        int n = 0;
        for (int p = 0; p < 16; ++p)
            if (ZOOM_X[s] & (0x8000 >> p)) plans[s].shift[n++] = static_cast<uint8_t>(60 - 4 * p);
    }
    return plans;
}
constexpr auto COLUMN_PLAN = make_plans();
static_assert(std::popcount(ZOOM_X[0]) == 1 && std::popcount(ZOOM_X[15]) == 16);

inline uint32_t load_le32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    return v;
}

// Mirrors the 16 nibbles of a sprite row (horizontal flip).
inline uint64_t reverse_nibbles(uint64_t v) {
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
    v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v & 0x0000FFFF0000FFFFull) << 16);
    return (v >> 32) | (v << 32);
}

// One pixel of a tile: colour 0 leaves the pixel below, any other colour
// replaces it. Written without a branch: transparency in tile art follows no
// pattern a predictor could learn.
inline void paint(uint32_t* dst, const uint32_t* pal, unsigned c) {
    const uint32_t keep = 0u - static_cast<uint32_t>(c == 0);
    *dst = (*dst & keep) | (pal[c] & ~keep);
}

#if VX_VIDEO_SSE2
// Blends four looked-up colours over dst where the byte mask (0xFF per
// transparent pixel, in the low four bytes of `clear`) is zero.
inline void blend4(uint32_t* dst, const uint32_t* colours, __m128i clear) {
    __m128i m = _mm_unpacklo_epi8(clear, clear);
    m = _mm_unpacklo_epi16(m, m);
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i now = _mm_load_si128(reinterpret_cast<const __m128i*>(colours));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(_mm_and_si128(m, old), _mm_andnot_si128(m, now)));
}
#endif

// A sprite row of 16 columns, column 0 in the top nibble, drawn unclipped.
inline void paint16(uint32_t* dst, const uint32_t* pal, uint64_t bits) {
#if VX_VIDEO_SSE2
    // Bytes high first: each byte holds two columns, the left one on top.
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i left = _mm_and_si128(_mm_srli_epi16(packed, 4), low4);
    const __m128i right = _mm_and_si128(packed, low4);
    const __m128i columns = _mm_unpacklo_epi8(left, right);  // colour of column j in byte j
    alignas(16) uint8_t index[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), columns);
    alignas(16) uint32_t colours[16];
    for (int j = 0; j < 16; ++j) colours[j] = pal[index[j]];
    const __m128i clear = _mm_cmpeq_epi8(columns, _mm_setzero_si128());
    blend4(dst, colours, clear);
    blend4(dst + 4, colours + 4, _mm_srli_si128(clear, 4));
    blend4(dst + 8, colours + 8, _mm_srli_si128(clear, 8));
    blend4(dst + 12, colours + 12, _mm_srli_si128(clear, 12));
#else
    for (int j = 0; j < 16; ++j) paint(dst + j, pal, static_cast<unsigned>(bits >> (60 - 4 * j)) & 0xF);
#endif
}

// A fix row of 8 columns, column 0 in the low nibble.
inline void paint8(uint32_t* dst, const uint32_t* pal, uint32_t bits) {
#if VX_VIDEO_SSE2
    const __m128i packed = _mm_cvtsi32_si128(static_cast<int>(bits));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i right = _mm_and_si128(_mm_srli_epi16(packed, 4), low4);
    const __m128i left = _mm_and_si128(packed, low4);
    const __m128i columns = _mm_unpacklo_epi8(left, right);
    alignas(16) uint8_t index[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), columns);
    alignas(16) uint32_t colours[8];
    for (int j = 0; j < 8; ++j) colours[j] = pal[index[j]];
    const __m128i clear = _mm_cmpeq_epi8(columns, _mm_setzero_si128());
    blend4(dst, colours, clear);
    blend4(dst + 4, colours + 4, _mm_srli_si128(clear, 4));
#else
    for (int p = 0; p < 8; ++p) paint(dst + p, pal, (bits >> (4 * p)) & 0xF);
#endif
}

// A zoom table of zeros stands in while no table is loaded, so the renderer
// never reads outside the loaded data.
const uint8_t ZERO_ZOOM[65536] = {};

// The tile-number mask follows the loaded tile count; it is recomputed only
// when the count changes.
uint32_t mask_for_count = 0xFFFFFFFF;
uint32_t tile_mask = 0;

uint32_t sprite_tile_mask() {
    uint32_t count = vx_roms.tile_count;
    if (count != mask_for_count) {
        uint32_t limited = count < 0x80000 ? count : 0x80000;
        tile_mask = std::bit_ceil(limited ? limited : 1u) - 1;
        mask_for_count = count;
    }
    return tile_mask;
}

// Everything the sprite loop needs from outside the board record, fetched
// once per line.
struct SpriteSource {
    const uint8_t* tiles;
    uint32_t tile_limit;  // tiles at or above this are skipped
    uint32_t tile_mask;
    const uint8_t* zoom;
};

SpriteSource sprite_source() {
    SpriteSource src;
    src.tiles = vx_roms.tiles.data();
    uint64_t stored = vx_roms.tiles.size() / 128;
    src.tile_limit = stored < vx_roms.tile_count ? static_cast<uint32_t>(stored) : vx_roms.tile_count;
    src.tile_mask = sprite_tile_mask();
    src.zoom = vx_roms.zoom.size() >= 65536 ? vx_roms.zoom.data() : ZERO_ZOOM;
    return src;
}

void widen_box(unsigned s, int x0, int x1, int y) {
    if (s >= static_cast<unsigned>(VX_SPRITES)) return;
    VxDebugBox& b = vx_dbg.boxes_building[s];
    if (b.x1 < b.x0) {
        b = {static_cast<int16_t>(x0), static_cast<int16_t>(x1), static_cast<int16_t>(y), static_cast<int16_t>(y)};
        return;
    }
    if (x0 < b.x0) b.x0 = static_cast<int16_t>(x0);
    if (x1 > b.x1) b.x1 = static_cast<int16_t>(x1);
    if (y < b.y0) b.y0 = static_cast<int16_t>(y);
    if (y > b.y1) b.y1 = static_cast<int16_t>(y);
}

// The sprite loop shared by the line renderer and the capture: entries
// 0..last of `list`. With Filtered, only sprites numbered lo..hi are painted
// (the chain state is carried through all of them); with Boxes, the debug
// boxes of the painted sprites are widened.
template <bool Filtered, bool Boxes>
void draw_entries(uint32_t* row, const uint32_t* palette, int line, const uint16_t* list, int last, unsigned lo = 0,
                  unsigned hi = 0) {
    const uint16_t* vram = vx.vram;
    const SpriteSource src = sprite_source();
    const bool animate = vx.anim_off == 0;
    const uint32_t anim = vx.anim_counter;

    unsigned x = 0, prev_shrink = 0;
    unsigned size = 0, vshrink = 0;
    int top = 0;
    for (int i = 0; i <= last; ++i) {
        const unsigned s = list[i] & 0x1FF;
        const unsigned yword = vram[Y_WORDS + s];
        const unsigned zword = vram[SHRINK_WORDS + s];
        const unsigned hshrink = (zword >> 8) & 0xF;
        if (yword & 0x40) {
            x = (x + prev_shrink + 1) & 0x1FF;
        } else {
            x = vram[X_WORDS + s] >> 7;
            vshrink = zword & 0xFF;
            size = yword & 0x3F;
            top = 512 - static_cast<int>(yword >> 7);
        }
        prev_shrink = hshrink;

        if (x >= 320 && x <= 496) continue;
        const unsigned d = static_cast<unsigned>(line - top) & 0x1FF;
        if (size - 1 < 31 && d >= size * 16) continue;
        if (Filtered && (s < lo || s > hi)) continue;

        unsigned v, flip;
        if (d & 0x100) {
            v = ~d & 0xFF;
            flip = 1;
        } else {
            v = d;
            flip = 0;
        }
        if (size > 32) {
            // Taller than the 32 slots: the strip repeats, every other
            // repetition mirrored onto the lower slots.
            v %= 2 * vshrink + 2;
            if (v > vshrink) {
                v = 2 * vshrink - v + 1;
                flip = (d & 0x100) ? 0 : 1;
            }
        }

        const unsigned w = src.zoom[vshrink * 256 + v];
        const unsigned slot = (w >> 4) ^ (flip ? 0x1F : 0);
        const uint16_t* map = vram + s * 64 + slot * 2;
        const uint32_t attr = map[1];
        uint32_t tile = map[0] | ((attr << 12) & 0xF0000);
        if (animate) {
            if (attr & 8)
                tile = (tile & ~7u) | (anim & 7);
            else if (attr & 4)
                tile = (tile & ~3u) | (anim & 3);
        }
        tile &= src.tile_mask;
        if (tile >= src.tile_limit) continue;

        unsigned r = w & 0xF;
        if (flip) r ^= 15;
        if (attr & 2) r ^= 15;

        const int start = x > 496 ? static_cast<int>(x) - 512 : static_cast<int>(x);
        if (Boxes) widen_box(s, start, start + static_cast<int>(hshrink), line - FIRST_VISIBLE);

        const uint8_t* bytes = src.tiles + static_cast<size_t>(tile) * 128 + r * 8;
        uint64_t bits = (static_cast<uint64_t>(load_le32(bytes)) << 32) | load_le32(bytes + 4);
        if (bits == 0) continue;
        if (attr & 1) bits = reverse_nibbles(bits);

        const uint32_t* pal = palette + (attr >> 8) * 16;
        uint32_t* dst = row + start;
        if (hshrink == 15 && start >= 0 && start <= VX_SCREEN_W - 16) {
            // Full width and wholly on screen: the common case, unrolled.
            paint16(dst, pal, bits);
            continue;
        }
        const uint8_t* shifts = COLUMN_PLAN[hshrink].shift;
        int j0 = start < 0 ? -start : 0;
        int j1 = static_cast<int>(hshrink);
        if (start + j1 > VX_SCREEN_W - 1) j1 = VX_SCREEN_W - 1 - start;
        for (int j = j0; j <= j1; ++j) paint(dst + j, pal, static_cast<unsigned>(bits >> shifts[j]) & 0xF);
    }
}

void draw_fix(uint32_t* row, const uint32_t* palette, int line) {
    const uint8_t* base;
    size_t bytes;
    uint32_t mask;
    if (vx.cart_fix) {
        base = vx_roms.fix.data();
        bytes = vx_roms.fix.size();
        mask = vx_roms.fix_size / 32 - 1;
    } else {
        base = vx_roms.fix_bios.data();
        bytes = vx_roms.fix_bios.size();
        mask = 4095;
    }
    const size_t tiles = bytes / 32;
    if (tiles == 0) return;
    const uint16_t* map = vx.vram + FIX_MAP + (line >> 3);
    const unsigned r = line & 7;
    for (int k = 0; k < 40; ++k) {
        const unsigned word = map[k * 32];
        const uint32_t tile = word & 0xFFF & mask;
        if (tile >= tiles) continue;
        uint32_t bits = load_le32(base + tile * 32 + r * 4);
        if (bits == 0) continue;
        const uint32_t* pal = palette + (word >> 12) * 16;
        uint32_t* dst = row + k * 8;
        paint8(dst, pal, bits);
    }
}

// Line coverage of every sprite: its first line and the number of lines it
// covers (0 for none, 512 for all), a chained sprite taking its chain head's.
// Derived from the Y words, and derived again whenever they differ from the
// copy kept here (the check is one compare of 762 bytes per line).
constexpr int COVERAGE_SLOTS = 384;  // 381 sprites and 3 that never show (height 0)
struct Coverage {
    uint16_t yword[VX_SPRITES];
    alignas(16) uint16_t top[COVERAGE_SLOTS];
    alignas(16) uint16_t height[COVERAGE_SLOTS];
    bool valid;
};
Coverage coverage;

void refresh_coverage() {
    const uint16_t* ywords = vx.vram + Y_WORDS;
    if (coverage.valid && std::memcmp(coverage.yword, ywords, sizeof coverage.yword) == 0) return;
    std::memcpy(coverage.yword, ywords, sizeof coverage.yword);
    unsigned size = 0, top = 0;
    for (int s = 0; s < VX_SPRITES; ++s) {
        const unsigned yword = ywords[s];
        if (!(yword & 0x40)) {
            size = yword & 0x3F;
            top = 512 - (yword >> 7);
        }
        coverage.top[s] = static_cast<uint16_t>(top);
        coverage.height[s] = static_cast<uint16_t>(size >= 32 ? 512 : size * 16);
    }
    coverage.valid = true;
}

// Sprites of line `line`, in sprite order, into `out`; returns how many, at
// most `limit` (the first ones). The line test is done for 16 sprites at a
// time into a bit mask whose set bits are then picked out.
int collect_sprites(int line, uint16_t* out, int limit) {
    refresh_coverage();
    int n = 0;
    for (int base = 0; base < COVERAGE_SLOTS; base += 16) {
        uint32_t bits = 0;
#if VX_VIDEO_SSE2
        const __m128i l = _mm_set1_epi16(static_cast<int16_t>(line));
        const __m128i wrap = _mm_set1_epi16(0x1FF);
        const auto* top = reinterpret_cast<const __m128i*>(coverage.top + base);
        const auto* height = reinterpret_cast<const __m128i*>(coverage.height + base);
        // Offsets and heights are at most 512: signed compares are exact.
        const __m128i d0 = _mm_and_si128(_mm_sub_epi16(l, _mm_load_si128(top)), wrap);
        const __m128i d1 = _mm_and_si128(_mm_sub_epi16(l, _mm_load_si128(top + 1)), wrap);
        const __m128i in0 = _mm_cmplt_epi16(d0, _mm_load_si128(height));
        const __m128i in1 = _mm_cmplt_epi16(d1, _mm_load_si128(height + 1));
        bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(in0, in1)));
#else
        for (int i = 0; i < 16; ++i) {
            const unsigned d = static_cast<unsigned>(line - coverage.top[base + i]) & 0x1FF;
            bits |= static_cast<uint32_t>(d < coverage.height[base + i]) << i;
        }
#endif
        while (bits) {
            out[n++] = static_cast<uint16_t>(base + std::countr_zero(bits));
            if (n == limit) return n;
            bits &= bits - 1;
        }
    }
    return n;
}

void build_line_list(int line) {
    uint16_t* list = vx.vram + LINE_LISTS + (line & 1) * 0x80;
    const int n = collect_sprites(line, list, LIST_MAX);
    for (int i = n; i <= LIST_MAX; ++i) list[i] = 0;
}

inline const uint32_t* display_palette() {
    return vx.palette_argb + (vx.shadow & 1) * 8192 + (vx.palette_bank & 1) * 4096;
}

void draw_line(int line) {
    uint32_t* row = vx.frame + (line - FIRST_VISIBLE) * VX_SCREEN_W;
    const uint32_t* palette = display_palette();
    const uint32_t backdrop = palette[4095];
    for (int i = 0; i < VX_SCREEN_W; ++i) row[i] = backdrop;

    if (!(vx_dbg.hide & 1)) {
        const uint16_t* list = vx.vram + LINE_LISTS + (line & 1) * 0x80;
        // The chip stops after the first zero entry past the list, which it
        // draws as sprite 0.
        int last = 0;
        for (int i = LIST_MAX - 1; i > 0; --i) {
            if (list[i] != 0) {
                last = i;
                break;
            }
        }
        if (last == 0 && list[0] == 0)
            last = 0;
        else if (last < LIST_MAX - 1)
            last += 1;
        if (vx_dbg.enabled)
            draw_entries<false, true>(row, palette, line, list, last);
        else
            draw_entries<false, false>(row, palette, line, list, last);
    }
    if (!(vx_dbg.hide & 2)) draw_fix(row, palette, line);
}

void publish_boxes() {
    std::memcpy(vx_dbg.boxes, vx_dbg.boxes_building, sizeof vx_dbg.boxes);
    for (VxDebugBox& b : vx_dbg.boxes_building) b = {1, 0, 1, 0};
}

}  // namespace

uint8_t vx_video_level(int v, int variant) { return LEVEL[v & 31][variant & 3]; }

void vx_palette_write(int index, uint16_t value) {
    index &= 0x1FFF;
    vx.palette[index] = value;
    const unsigned dark = value >> 15;
    const unsigned r = ((value >> 7) & 0x1E) | ((value >> 14) & 1);
    const unsigned g = ((value >> 3) & 0x1E) | ((value >> 13) & 1);
    const unsigned b = ((value << 1) & 0x1E) | ((value >> 12) & 1);
    for (unsigned shadow = 0; shadow < 2; ++shadow) {
        const unsigned variant = shadow * 2 + dark;
        vx.palette_argb[shadow * 8192 + index] =
            0xFF000000u | LEVEL[r][variant] << 16 | LEVEL[g][variant] << 8 | LEVEL[b][variant];
    }
}

uint16_t vx_video_read(int reg) {
    switch (reg & 3) {
    case 0:
    case 1: return vx.vram_latch;
    case 2: return vx.vram_modulo;
    default: {
        int64_t c = (vx_cpu.cycles - vx.frame_base - 6) / VX_CYCLES_PER_LINE;
        if (c > VX_LINES_PER_FRAME - 1) c = VX_LINES_PER_FRAME - 1;
        const int64_t counter = c < 256 ? 0x100 + c : c - 8;
        return static_cast<uint16_t>(((counter & 0x1FF) << 7) | (vx.anim_counter & 7));
    }
    }
}

void vx_video_write(int reg, uint16_t value) {
    switch (reg & 7) {
    case 0:
        vx.vram_address = (value & 0x8000) ? (value & 0x87FF) : value;
        vx.vram_latch = vx.vram[vx.vram_address];
        break;
    case 1: {
        const unsigned a = vx.vram_address;
        vx.vram[a] = value;
        unsigned next = (a & 0x8000) | ((a + vx.vram_modulo) & 0x7FFF);
        if (next & 0x8000) next &= 0x87FF;  // the upper area wraps within 0x8000-0x87FF
        vx.vram_address = static_cast<uint16_t>(next);
        vx.vram_latch = vx.vram[next];
        break;
    }
    case 2: vx.vram_modulo = value; break;
    case 3:
        vx.anim_speed = static_cast<uint8_t>(value >> 8);
        vx.anim_off = (value >> 3) & 1;
        vx_timer_register_write(3, value);
        break;
    default: vx_timer_register_write(reg & 7, value); break;
    }
}

void vx_video_line_start(int line) {
    if (line > FIRST_VISIBLE && line <= LAST_VISIBLE + 1) draw_line(line - 1);
    if (line == LAST_VISIBLE + 1 && vx_dbg.enabled) publish_boxes();
    build_line_list(line);
}

void vx_video_anim_tick() {
    if (vx.anim_countdown > 0) {
        --vx.anim_countdown;
    } else {
        ++vx.anim_counter;
        vx.anim_countdown = vx.anim_speed;
    }
}

void vx_video_init() {
    std::memset(vx.vram, 0, sizeof vx.vram);
    std::memset(vx.palette, 0, sizeof vx.palette);
    const uint32_t normal = 0xFF000000u | LEVEL[0][0] * 0x010101u;
    const uint32_t shadowed = 0xFF000000u | LEVEL[0][2] * 0x010101u;
    for (int i = 0; i < 8192; ++i) {
        vx.palette_argb[i] = normal;
        vx.palette_argb[8192 + i] = shadowed;
    }
    vx.vram_address = 0;
    vx.vram_latch = 0;
    vx.vram_modulo = 0;
    vx.anim_speed = 0;
    vx.anim_off = 0;
    vx.anim_counter = 0;
    vx.anim_countdown = 0;
    vx.timer_control = 0;
    vx.timer_reload = 0;
    vx.timer_next = -1;
}

void draw_list(uint32_t* row, const uint32_t* palette, int line, const uint16_t* list, int last) {
    draw_entries<false, false>(row, palette, line, list, last);
}

void vx_video_capture_sprites(uint32_t* image, int first, int last) {
    std::memset(image, 0, sizeof(uint32_t) * VX_SCREEN_W * VX_SCREEN_H);
    if (first < 0) first = 0;
    if (last < first) return;
    const uint32_t* palette = display_palette();
    uint16_t list[VX_SPRITES];
    for (int line = FIRST_VISIBLE; line <= LAST_VISIBLE; ++line) {
        const int n = collect_sprites(line, list, VX_SPRITES);
        if (n == 0) continue;
        draw_entries<true, false>(image + (line - FIRST_VISIBLE) * VX_SCREEN_W, palette, line, list, n - 1,
                                  static_cast<unsigned>(first), static_cast<unsigned>(last));
    }
}

void vx_video_debug_reset_boxes() {
    for (int i = 0; i < VX_SPRITES; ++i) {
        vx_dbg.boxes[i] = {1, 0, 1, 0};
        vx_dbg.boxes_building[i] = {1, 0, 1, 0};
    }
}

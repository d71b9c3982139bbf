// Asset generator of the demo cartridge. Everything here is drawn or
// synthesised from scratch: a hand-made 5x7 font, procedural sprites, sky
// and water palettes, drum and voice samples encoded with the sound chip's
// two ADPCM schemes, and the vertical shrink table the video chip reads.
#include "demo_assets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

// The eight release file names, in the order da_pack fills DemoFiles: program, BIOS, fix, BIOS
// fix, tiles, zoom, Z80, ADPCM.
const char* const DA_FILE_NAMES[8] = {
    "tarn_program.bin", "tarn_bios.bin",  "tarn_fix.bin", "tarn_biosfix.bin",
    "tarn_tiles.bin",   "tarn_zoom.bin",  "tarn_z80.bin", "tarn_adpcm.bin",
};

namespace {

constexpr double PI = 3.14159265358979323846;

// ---------------------------------------------------------------- ADPCM-A

constexpr std::array<int, 49> A_STEPS = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,   73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337,  371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
// Step-index change per magnitude (nibble & 7): magnitudes 0 to 3 lower the index by one, 4 to 7
// raise it by 2, 5, 7 or 9. a_apply keeps the result in 0..48.
constexpr std::array<int, 8> A_ADJUST = {-1, -1, -1, -1, 2, 5, 7, 9};

// Encoder and decoder both start from this zero state, so the same nibbles give the same samples.
// acc stays in -2048..2047 and index in 0..48.
struct AState {
    int acc = 0;   // 12-bit signed
    int index = 0;
};

// The accumulator before wrapping, so the encoder can refuse a wrap.
int a_unwrapped(const AState& s, int nibble) {
    // delta = (2m + 1) * step / 8, where m is the magnitude. At index 0 (step 16), m = 0 gives 2
    // and m = 7 gives 30. Bit 8 of the nibble picks subtraction.
    int delta = (2 * (nibble & 7) + 1) * A_STEPS[s.index] / 8;
    return (nibble & 8) ? s.acc - delta : s.acc + delta;
}

void a_apply(AState& s, int nibble) {
    // Wraps to 12-bit two's complement: 2047 + 30 = 2077 (0x81D) has bit 0x800 set and becomes
    // 2077 - 4096 = -2019. The encoder refuses such nibbles, so a jump across the range never gets
    // encoded.
    int acc = a_unwrapped(s, nibble) & 0xFFF;
    s.acc = (acc & 0x800) ? acc - 0x1000 : acc;
    s.index = std::clamp(s.index + A_ADJUST[nibble & 7], 0, 48);
}

// ---------------------------------------------------------------- ADPCM-B

constexpr std::array<int, 8> B_SCALE = {57, 57, 57, 57, 77, 102, 128, 153};

// acc is a 16-bit sample clamped to -32768..32767. step starts at 127 and stays in 127..24576.
struct BState {
    int acc = 0;
    int step = 127;
};

void b_apply(BState& s, int nibble) {
    int delta = (2 * (nibble & 7) + 1) * s.step / 8;
    s.acc = std::clamp((nibble & 8) ? s.acc - delta : s.acc + delta, -32768, 32767);
    // The step is scaled by B_SCALE[m] / 64. From 127, m = 7 gives 127 * 153 / 64 = 303, while m =
    // 0 gives 113, which the clamp raises back to 127. Because this scheme clamps rather than
    // wraps, the ADPCM-B encoder never refuses a nibble.
    s.step = std::clamp(s.step * B_SCALE[nibble & 7] / 64, 127, 24576);
}

// Greedy encoder with one sample of look-ahead: each nibble is chosen for
// the smallest error over this sample and the best possible next one.
template <typename State, typename Apply, typename Value>
std::vector<uint8_t> encode(std::span<const int16_t> pcm, Apply apply, Value value) {
    // Two nibbles per byte. With an odd sample count the last byte keeps a zero low nibble.
    std::vector<uint8_t> out((pcm.size() + 1) / 2, 0);
    State s;
    for (size_t i = 0; i < pcm.size(); ++i) {
        int64_t best_cost = INT64_MAX;
        int best = 0;
        for (int n = 0; n < 16; ++n) {
            State t = s;
            // value returns the squared error of nibble n for this sample, or a negative number
            // when the nibble is refused.
            int64_t e1 = value(t, n, pcm[i]);
            if (e1 < 0) continue;  // refused (wrap)
            apply(t, n);
            int64_t cost = e1;
            // Looks one sample ahead: the cost adds the best error reachable for sample i + 1 from
            // the state after n. This steers away from nibbles that leave the next sample badly
            // placed.
            if (i + 1 < pcm.size()) {
                int64_t e2best = INT64_MAX;
                for (int m = 0; m < 16; ++m) {
                    int64_t e2 = value(t, m, pcm[i + 1]);
                    if (e2 >= 0) e2best = std::min(e2best, e2);
                }
                // INT64_MAX / 4 marks a dead end without overflowing when added to e1, which a
                // full INT64_MAX would do.
                cost += e2best == INT64_MAX ? INT64_MAX / 4 : e2best;
            }
            // The strict comparison keeps the lowest nibble on ties.
            if (cost < best_cost) {
                best_cost = cost;
                best = n;
            }
        }
        // Only the chosen nibble advances the real state. The trial states t are discarded.
        apply(s, best);
        // The even sample goes into the high nibble, matching the decoders, which read byte >> 4
        // first.
        out[i / 2] |= static_cast<uint8_t>((i & 1) ? best : best << 4);
    }
    return out;
}

// ---------------------------------------------------------------- drawing

struct Canvas {
    int w, h;
    // Row-major pixels, index y * w + x. Colour 0 is empty and is what outline and the shadows
    // test for.
    std::vector<uint8_t> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), 0) {}
    // Returns 0 outside the canvas, so neighbour probes at the edges need no bounds checks.
    int get(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : px[y * w + x]; }
    void set(int x, int y, int c) {
        // Writes outside the canvas are dropped, so shapes may be drawn partly off the edge.
        if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = static_cast<uint8_t>(c);
    }
};

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Inside, or on an edge, when the three cross products never have mixed signs. The vertices may
// therefore be given in either winding order.
bool in_triangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
    auto side = [](double x1, double y1, double x2, double y2, double x3, double y3) {
        return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
    };
    double d1 = side(px, py, ax, ay, bx, by), d2 = side(px, py, bx, by, cx, cy),
           d3 = side(px, py, cx, cy, ax, ay);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Transparent pixels next to drawn ones (4-neighbourhood) take colour c.
void outline(Canvas& cv, int c) {
    // Neighbours are read from a copy taken before any change. Otherwise outline pixels set
    // earlier in the scan would count as drawn and the outline would spread further right and
    // down.
    Canvas src = cv;
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x)
            if (!src.get(x, y) &&
                (src.get(x - 1, y) || src.get(x + 1, y) || src.get(x, y - 1) || src.get(x, y + 1)))
                cv.set(x, y, c);
}

// Stores a canvas as vertical strips of 16x16 tiles: tile = first + column
// * rows + row, the order in which a sprite's slots run down the strip.
void store_strips(std::vector<uint8_t>& tiles, uint32_t first, const Canvas& cv) {
    // Widths and heights are used in whole 16-pixel tiles. For the 32x32 ship at 0x160, column 0
    // fills tiles 0x160 and 0x161, and column 1 fills 0x162 and 0x163.
    int cols = cv.w / 16, rows = cv.h / 16;
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            // Each 16x16 tile takes 128 bytes: 16 rows of 8 bytes at 4 bits per pixel.
            uint8_t* t = &tiles[(static_cast<size_t>(first) + c * rows + r) * 128];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) da_sprite_set(t, x, y, cv.get(c * 16 + x, r * 16 + y));
        }
}

// Shifts of 13, 17 and 5. Each fixed nonzero seed gives the same noise on every build, so the
// samples come out identical each time.
uint32_t xorshift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// ---------------------------------------------------------------- font

struct GlyphRows {
    int ch;
    const char* rows[7];
};

// A hand-drawn 5x7 font: '#' is ink.
constexpr GlyphRows FONT[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'"', {".#.#.", ".#.#.", ".#.#.", ".....", ".....", ".....", "....."}},
    {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {';', {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'@', {".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
    {'\\', {".....", "#....", ".#...", "..#..", "...#.", "....#", "....."}},
    {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
    {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    // Control codes used by the cartridge's texts: arrows, a block, a coin.
    {1, {"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."}},
    {2, {"..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."}},
    {3, {".....", "..#..", ".#...", "#####", ".#...", "..#..", "....."}},
    {4, {".....", "..#..", "...#.", "#####", "...#.", "..#..", "....."}},
    {5, {"#####", "#####", "#####", "#####", "#####", "#####", "#####"}},
    {6, {".###.", "#.#.#", "#.#..", ".###.", "..#.#", "#.#.#", ".###."}},
};

// Each glyph row becomes a 5-bit mask with column 0 at 0x10 and column 4 at 0x01. present marks
// which of the 128 codes FONT defines; codes it omits stay all-zero.
struct FontBits {
    std::array<std::array<uint8_t, 7>, 128> rows{};
    std::array<bool, 128> present{};
    FontBits() {
        for (const auto& g : FONT) {
            present[g.ch] = true;
            for (int r = 0; r < 7; ++r) {
                uint8_t bits = 0;
                for (int c = 0; c < 5; ++c)
                    if (g.rows[r][c] == '#') bits |= static_cast<uint8_t>(0x10 >> c);
                rows[g.ch][r] = bits;
            }
        }
    }
};

const FontBits& font_bits() {
    // Built once, on the first call, and shared after that.
    static const FontBits bits;
    return bits;
}

bool glyph_ink(const uint8_t* g, int x, int y) {
    // The bounds check lets callers probe offset cells, such as the shadow probe at (x - 2, y -
    // 1), without clipping first.
    return x >= 0 && x < 5 && y >= 0 && y < 7 && (g[y] & (0x10 >> x));
}

// ---------------------------------------------------------------- palettes

struct Rgb {
    int r, g, b;
};

// Linear blend per channel, rounded: t = 0 gives a, t = 1 gives b.
Rgb mix(Rgb a, Rgb b, double t) {
    return {static_cast<int>(std::lround(a.r + (b.r - a.r) * t)),
            static_cast<int>(std::lround(a.g + (b.g - a.g) * t)),
            static_cast<int>(std::lround(a.b + (b.b - a.b) * t))};
}

// The tint of everything drawn below the waterline (palette bank 1).
Rgb underwater(Rgb c) {
    // Red times 0.40, green times 0.62 plus 22, blue times 0.78 plus 48, capped at 255. White
    // becomes (102, 180, 246) and black becomes (0, 22, 48).
    return {static_cast<int>(c.r * 0.40), std::min(255, static_cast<int>(c.g * 0.62 + 22)),
            std::min(255, static_cast<int>(c.b * 0.78 + 48))};
}

using Palette = std::array<Rgb, 16>;

// Palette numbers shared with the 68000 program. Fix palettes are 0-15,
// sprites use 16 and up so the two never collide.
enum : int {
    // These numbers index palettes() and are also written out as equates, so renumbering changes
    // both sides together.
    PAL_BIOS = 0,
    PAL_TITLE = 1,
    PAL_LIT = 2,
    PAL_DIM = 3,
    PAL_LABEL = 4,
    PAL_RED = 5,
    PAL_GREEN = 6,
    // da_build_assets gives the underwater tint only to palettes numbered 16 and up, so fix text
    // keeps its colours in both banks.
    PAL_SHIP1 = 16,
    PAL_SHIP2 = 17,
    PAL_SAUCER = 18,
    PAL_COIN = 19,
    PAL_STAR = 20,
    PAL_BULLET1 = 21,
    PAL_BULLET2 = 22,
    PAL_EXPLOSION = 23,
    PAL_PLANET = 24,
    PAL_MOUNTAIN = 25,
    PAL_SCROLL = 26,
    PAL_FLIP = 27,
    PAL_COUNT = 28,
};

Palette text_palette(Rgb top, Rgb bottom, Rgb panel, Rgb shade) {
    Palette p{};
    // Entries 1 to 7 run from top to bottom: i = 1 is top, i = 4 is halfway, i = 7 is bottom. They
    // match the fix face colour 1 + min(y, 6) of each glyph row; 14 is the panel behind text and
    // 15 its shadow.
    for (int i = 1; i <= 7; ++i) p[i] = mix(top, bottom, (i - 1) / 6.0);
    p[14] = panel;
    p[15] = shade;
    return p;
}

std::array<Palette, PAL_COUNT> palettes() {
    std::array<Palette, PAL_COUNT> p{};
    const Rgb panel{12, 16, 44}, black{0, 0, 0};
    // Only entries 1 and 2 are set: the board font draws ink in 1 and shadow in 2.
    p[PAL_BIOS][1] = {255, 255, 255};
    p[PAL_BIOS][2] = {40, 40, 90};
    p[PAL_TITLE] = text_palette({255, 244, 120}, {255, 100, 36}, panel, {30, 0, 40});
    p[PAL_LIT] = text_palette({255, 255, 255}, {255, 250, 170}, panel, black);
    p[PAL_DIM] = text_palette({86, 96, 140}, {70, 78, 120}, panel, black);
    p[PAL_LABEL] = text_palette({140, 235, 255}, {60, 150, 255}, panel, black);
    p[PAL_RED] = text_palette({255, 120, 110}, {220, 40, 40}, panel, black);
    p[PAL_GREEN] = text_palette({170, 255, 160}, {50, 200, 70}, panel, black);
    // Palettes 7 to 15 have no names here; each gets the same white text palette.
    for (int i = 7; i < 16; ++i) p[i] = text_palette({255, 255, 255}, {200, 200, 200}, panel, black);

    // Slots follow draw_ship: 1 outline, 2 to 4 hull shades, 5 hull highlight, 6 and 7 canopy, 9
    // and 10 flame, 11 wing stripe.
    auto ship = [](Rgb dark, Rgb mid, Rgb light, Rgb accent) {
        Palette s{};
        s[1] = {10, 10, 30};
        s[2] = dark;
        s[3] = mid;
        s[4] = light;
        s[5] = {235, 242, 255};
        s[6] = {0, 80, 110};
        s[7] = {130, 255, 255};
        s[8] = {210, 40, 20};
        s[9] = {255, 150, 0};
        s[10] = {255, 240, 130};
        s[11] = accent;
        return s;
    };
    p[PAL_SHIP1] = ship({40, 60, 130}, {70, 105, 190}, {125, 165, 235}, {255, 200, 0});
    p[PAL_SHIP2] = ship({120, 36, 40}, {185, 60, 60}, {235, 125, 110}, {100, 255, 110});
    // Slots follow draw_saucers: 1 outline, 2 to 4 body, 5 and 6 dome, 7 unlit light, 8 lit light.
    p[PAL_SAUCER] = {{{0, 0, 0}, {20, 10, 30}, {90, 90, 112}, {150, 150, 172}, {212, 212, 232},
                      {40, 120, 64}, {150, 255, 170}, {110, 40, 40}, {255, 90, 80}}};
    p[PAL_COIN] = {{{0, 0, 0}, {70, 34, 0}, {150, 92, 0}, {212, 152, 20}, {255, 212, 64}, {255, 250, 205}}};
    p[PAL_STAR] = {{{0, 0, 0}, {90, 90, 150}, {170, 170, 225}, {255, 255, 255}, {255, 255, 190}}};
    p[PAL_BULLET1] = {{{0, 0, 0}, {0, 120, 255}, {130, 225, 255}, {255, 255, 255}}};
    p[PAL_BULLET2] = {{{0, 0, 0}, {255, 70, 0}, {255, 205, 90}, {255, 255, 255}}};
    // From white-hot at 1 to dark at 8. draw_explosions picks higher slots as the frames go on, so
    // the blast cools.
    p[PAL_EXPLOSION] = {{{0, 0, 0}, {255, 255, 225}, {255, 240, 125}, {255, 192, 45}, {255, 122, 22},
                         {222, 62, 12}, {152, 32, 12}, {92, 22, 12}, {52, 22, 22}}};
    Palette planet{};
    const Rgb ramp[4] = {{22, 8, 44}, {92, 58, 160}, {140, 200, 232}, {240, 255, 255}};
    for (int i = 1; i <= 12; ++i) {
        // Entries 1 to 12 span the three ramp segments. i = 1 gives t = 0 (ramp[0]) and i = 12
        // gives t = 3, where min(2) keeps seg + 1 inside the ramp and ends on ramp[3].
        double t = (i - 1) / 11.0 * 3.0;
        int seg = std::min(2, static_cast<int>(t));
        planet[i] = mix(ramp[seg], ramp[seg + 1], t - seg);
    }
    // Slot 13 is the lit rim that draw_planet puts on and just outside the edge.
    planet[13] = {120, 180, 255};
    p[PAL_PLANET] = planet;
    p[PAL_MOUNTAIN] = {{{0, 0, 0}, {30, 20, 52}, {60, 40, 82}, {92, 62, 102}, {132, 82, 112},
                        {172, 112, 122}, {212, 152, 142}, {200, 212, 242}, {255, 255, 255}}};
    Palette scroll{};
    // Entries 1 to 4 go white to gold and 5 to 7 gold to red. Entry 4 takes the first branch at t
    // = 1, so both halves meet on the same gold.
    for (int i = 1; i <= 7; ++i)
        scroll[i] = i <= 4 ? mix({255, 255, 255}, {255, 210, 70}, (i - 1) / 3.0)
                           : mix({255, 210, 70}, {255, 70, 50}, (i - 4) / 3.0);
    scroll[8] = {50, 0, 30};
    scroll[9] = {0, 0, 0};
    p[PAL_SCROLL] = scroll;
    Palette flip{};
    for (int i = 1; i <= 7; ++i) flip[i] = mix({200, 255, 255}, {40, 120, 255}, (i - 1) / 6.0);
    flip[8] = {0, 20, 60};
    flip[9] = {0, 0, 0};
    p[PAL_FLIP] = flip;
    return p;
}

// Backdrop colour of each 8-line band of the picture: a dusk sky down to the
// waterline, then deepening water.
constexpr int BANDS = 28;
// 28 bands of 8 lines cover 224 lines; band 22 starts at 22 * 8 = 176.
constexpr int WATER_BAND = 22;  // first band below the waterline (screen y 176)

std::array<Rgb, BANDS> sky_bands() {
    std::array<Rgb, BANDS> b{};
    const Rgb stops[4] = {{6, 6, 34}, {52, 26, 96}, {160, 66, 110}, {250, 150, 90}};
    for (int i = 0; i < WATER_BAND; ++i) {
        // Bands 0 to 21 run over the three sky segments: i = 21 gives t = 3 and lands on the last
        // stop.
        double t = i / double(WATER_BAND - 1) * 3.0;
        int seg = std::min(2, static_cast<int>(t));
        b[i] = mix(stops[seg], stops[seg + 1], t - seg);
    }
    for (int i = WATER_BAND; i < BANDS; ++i)
        b[i] = mix({40, 96, 150}, {6, 24, 60}, (i - WATER_BAND) / double(BANDS - 1 - WATER_BAND));
    return b;
}

// ---------------------------------------------------------------- tiles

// Sprite tile numbers (shared with the 68000 program).
constexpr uint32_t T_BIGFONT = 0x100;     // ASCII 0x20..0x5F
// Ranges don't overlap: the font ends at 0x13F, coins run 0x148 to 0x14F, saucers 0x150 to 0x153,
// explosions 0x158 to 0x15F, ship 0x160 to 0x163 and mountains 0x200 to 0x25F. The order of the
// draw calls therefore doesn't matter.
constexpr uint32_t T_STAR = 0x140;        // 4 kinds
constexpr uint32_t T_COIN = 0x148;        // 8 frames, aligned for auto-animation
constexpr uint32_t T_SAUCER = 0x150;      // 4 frames, aligned
constexpr uint32_t T_BULLET = 0x154;
constexpr uint32_t T_EXPLOSION = 0x158;   // 8 frames
constexpr uint32_t T_SHIP = 0x160;        // 2 strips of 2 tiles
constexpr uint32_t T_MOUNTAIN = 0x200;    // 32 strips of 3 tiles
constexpr uint32_t T_PLANET = 0x2A000;    // 4 strips of 4 tiles, above 16 bits

void draw_big_font(std::vector<uint8_t>& tiles) {
    const auto& f = font_bits();
    for (int ch = 0x20; ch < 0x60; ++ch) {
        // Codes missing from FONT leave their tiles zero.
        if (!f.present[ch]) continue;
        Canvas cv(16, 16);
        const uint8_t* g = f.rows[ch].data();
        // Glyph doubled to 10x14 at (3,1), shaded top to bottom.
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 10; ++x)
                if (glyph_ink(g, x / 2, y / 2)) cv.set(3 + x, 1 + y, 1 + y / 2);
        // The shadow is cast from this copy of the bare glyph, so the outline added next casts
        // none.
        Canvas ink = cv;
        // Colour 8 rings the letter. The shadow below then lands only on pixels still empty after
        // that.
        outline(cv, 8);
        // Drop shadow down and right where nothing is drawn yet.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (ink.get(x, y) && !cv.get(x + 2, y + 2)) cv.set(x + 2, y + 2, 9);
        // One tile per character: 'A' (0x41) goes to 0x100 + 0x21 = 0x121.
        store_strips(tiles, T_BIGFONT + (ch - 0x20), cv);
    }
}

void draw_ship(std::vector<uint8_t>& tiles) {
    Canvas cv(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Shapes are tested at pixel centres. Later parts overwrite earlier ones: wings,
            // engine, body, highlight row, then canopy on top.
            double px = x + 0.5, py = y + 0.5;
            // Each wing is a quadrilateral built from two triangles meeting along a diagonal.
            bool wing_top = in_triangle(px, py, 9, 14, 21, 14, 6, 3) || in_triangle(px, py, 6, 3, 9, 3, 21, 14);
            bool wing_bottom =
                in_triangle(px, py, 9, 18, 21, 18, 6, 29) || in_triangle(px, py, 6, 29, 9, 29, 21, 18);
            bool body = in_ellipse(px, py, 17, 16, 12.5, 4.6);
            bool engine = x >= 4 && x <= 8 && y >= 12 && y <= 19;
            if (wing_top || wing_bottom) {
                // Marks a diagonal band across each wing, drawn in accent slot 11.
                bool stripe = std::abs((px - 6) - (wing_top ? (14 - py) : (py - 18)) * 1.1) < 1.2;
                cv.set(x, y, stripe ? 11 : (wing_top ? 3 : 2));
            }
            if (engine) cv.set(x, y, 2);
            if (body) cv.set(x, y, y < 13 ? 4 : (y < 17 ? 3 : 2));
            if (body && y == 12 && x > 10 && x < 26) cv.set(x, y, 5);
            if (in_ellipse(px, py, 21, 14.2, 4.2, 2.2)) cv.set(x, y, (x > 21 && y < 14) ? 7 : 6);
        }
    // Exhaust flame behind the engine.
    for (int y = 11; y <= 20; ++y)
        for (int x = 0; x <= 3; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // An outer flame in slot 9, with a shorter inner core in slot 10 drawn over it.
            if (in_triangle(px, py, 4, 11.5, 4, 20.5, 0, 16)) cv.set(x, y, 9);
            if (in_triangle(px, py, 4, 13.5, 4, 18.5, 1.5, 16)) cv.set(x, y, 10);
        }
    // The outline comes after the flame, so the flame is outlined too.
    outline(cv, 1);
    store_strips(tiles, T_SHIP, cv);
}

void draw_saucers(std::vector<uint8_t>& tiles) {
    for (int f = 0; f < 4; ++f) {
        Canvas cv(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                double px = x + 0.5, py = y + 0.5;
                // py < 9 cuts the dome to its upper half before the body is drawn over its lower
                // edge.
                if (py < 9.0 && in_ellipse(px, py, 8, 8.5, 4.2, 4.6)) cv.set(x, y, (x < 7 && y < 7) ? 6 : 5);
                if (in_ellipse(px, py, 8, 10, 7.6, 2.9)) cv.set(x, y, y < 9 ? 4 : (y < 11 ? 3 : 2));
            }
        // Frames differ only in which of the four rim lights at x = 2, 6, 10 and 14 is lit, so
        // cycling the frames makes the light run round the saucer.
        for (int i = 0; i < 4; ++i) cv.set(2 + i * 4, 10, i == f ? 8 : 7);
        cv.set(6, 5, 6);
        outline(cv, 1);
        store_strips(tiles, T_SAUCER + f, cv);
    }
}

void draw_coins(std::vector<uint8_t>& tiles) {
    for (int f = 0; f < 8; ++f) {
        Canvas cv(16, 16);
        // The face width follows |cos(f * pi / 8)|: frame 0 shows a full 6.6, frame 4 is edge-on
        // at the 0.9 floor, and frame 7 shows about 6.1. Played in order this reads as a spinning
        // coin.
        double w = std::max(0.9, 6.6 * std::fabs(std::cos(f * PI / 8)));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                double px = x + 0.5, py = y + 0.5;
                if (!in_ellipse(px, py, 8, 8, w + 0.4, 6.9)) continue;
                // The 0.1 floor keeps the inner radius positive for the division in in_ellipse.
                bool inner = in_ellipse(px, py, 8, 8, std::max(0.1, w - 1.2), 5.7);
                int c = inner ? (px < 8 - w * 0.3 ? 4 : 3) : 2;
                if (inner && std::fabs(px - (8 - w * 0.45)) < 0.6 && py > 4 && py < 9) c = 5;
                // Only the edge-on frame has w < 1.5 (frame 3 has about 2.5). It is drawn as a
                // plain two-tone sliver.
                if (w < 1.5) c = y < 8 ? 4 : 3;
                cv.set(x, y, c);
            }
        outline(cv, 1);
        store_strips(tiles, T_COIN + f, cv);
    }
}

void draw_stars(std::vector<uint8_t>& tiles) {
    // Four kinds: a single dot, a 2x2 speck, a plus with arms fading outward, and an X with short
    // side bars.
    Canvas a(16, 16), b(16, 16), c(16, 16), d(16, 16);
    a.set(7, 7, 3);
    b.set(7, 7, 3);
    b.set(8, 7, 2);
    b.set(7, 8, 2);
    b.set(8, 8, 1);
    c.set(7, 7, 4);
    for (int i = 1; i <= 3; ++i) {
        int col = i == 1 ? 3 : (i == 2 ? 2 : 1);
        c.set(7 + i, 7, col);
        c.set(7 - i, 7, col);
        c.set(7, 7 + i, col);
        c.set(7, 7 - i, col);
    }
    d.set(7, 7, 4);
    for (int i = 1; i <= 2; ++i) {
        d.set(7 + i, 7 + i, i == 1 ? 2 : 1);
        d.set(7 - i, 7 - i, i == 1 ? 2 : 1);
        d.set(7 + i, 7 - i, i == 1 ? 2 : 1);
        d.set(7 - i, 7 + i, i == 1 ? 2 : 1);
    }
    d.set(8, 7, 3);
    d.set(6, 7, 3);
    store_strips(tiles, T_STAR + 0, a);
    store_strips(tiles, T_STAR + 1, b);
    store_strips(tiles, T_STAR + 2, c);
    store_strips(tiles, T_STAR + 3, d);
}

void draw_bullet(std::vector<uint8_t>& tiles) {
    Canvas cv(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // A wide faint glow in 1, a narrower core in 2 shifted right, and a bright streak in 3
            // on row 7 toward the front.
            if (in_ellipse(px, py, 8.5, 8, 7.2, 2.4)) cv.set(x, y, 1);
            if (in_ellipse(px, py, 9.5, 8, 5.5, 1.3)) cv.set(x, y, 2);
            if (y == 7 && x >= 8 && x <= 14) cv.set(x, y, 3);
        }
    store_strips(tiles, T_BULLET, cv);
}

void draw_explosions(std::vector<uint8_t>& tiles) {
    for (int f = 0; f < 8; ++f) {
        Canvas cv(16, 16);
        // The radius grows from 2 to 7.6 over the eight frames.
        double t = f / 7.0, radius = 2.0 + 5.6 * t;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                double dx = x + 0.5 - 8, dy = y + 0.5 - 8, d = std::sqrt(dx * dx + dy * dy);
                double wobble = 0.8 * std::sin(std::atan2(dy, dx) * 5 + f);
                // The filled core shrinks against that radius: frame 0 fills about 2 pixels, frame
                // 7 about 7.6 * 0.25 = 1.9. The wobble gives it five ragged lobes.
                double core = radius * (1.0 - 0.75 * t) + wobble;
                // Slots darken outward and with time. At frame 7, a pixel 0.7 from the centre gets
                // 1 + int(0.28 + 5) = 6.
                if (d < core) cv.set(x, y, std::clamp(1 + static_cast<int>(d / radius * 3 + t * 5), 1, 8));
            }
        // Ten sparks sit on the ring at the current radius, turning 0.13 radians per frame. They
        // get darker each frame and are two pixels wide in the first four frames.
        for (int k = 0; k < 10; ++k) {
            double a = k * 2 * PI / 10 + f * 0.13;
            int x = static_cast<int>(std::lround(7.5 + std::cos(a) * radius));
            int y = static_cast<int>(std::lround(7.5 + std::sin(a) * radius));
            int c = std::min(8, 2 + f);
            cv.set(x, y, c);
            if (f < 4) cv.set(x + 1, y, c);
        }
        store_strips(tiles, T_EXPLOSION + f, cv);
    }
}

void draw_planet(std::vector<uint8_t>& tiles) {
    Canvas cv(64, 64);
    const double cx = 32, cy = 32, r = 29.5;
    // Light comes from the upper left and toward the viewer; ln normalises it in the dot product
    // below.
    const double lx = -0.55, ly = -0.6, lz = 0.58, ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r, dd = nx * nx + ny * ny;
            if (dd > 1.0) {
                double d = std::sqrt(dd) * r;
                // Outside the disc, a thin halo up to 1.6 pixels wide is drawn only on the lit
                // side.
                if (d < r + 1.6 && (nx * lx + ny * ly) > 0.15) cv.set(x, y, 13);
                continue;
            }
            double nz = std::sqrt(1.0 - dd);
            double lambert = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ln);
            double band = 0.5 + 0.5 * std::sin(std::asin(ny) * 9 + std::sin(nx * 3.2) * 0.9);
            double shade = 0.1 + 0.9 * lambert;
            // Shade runs 0.1 to 1.0, giving slots 2 to 12 (0.1 * 11.99 = 1.2 gives 2; 1.0 gives
            // 12).
            int c = 1 + static_cast<int>(shade * 11.99);
            // Bands of latitude, bent by a sine in x, darken the surface by two slots.
            if (band > 0.78) c = std::max(1, c - 2);
            // The lit outer edge of the disc takes the rim colour 13, continuing the halo.
            if (std::sqrt(dd) > 0.96 && lambert > 0.1) c = 13;
            cv.set(x, y, c);
        }
    store_strips(tiles, T_PLANET, cv);
}

// The landscape repeats every 512 pixels: 32 strips that tile the sprite
// X range exactly, so the chain scrolls by moving its head only.
void draw_mountains(std::vector<uint8_t>& tiles) {
    Canvas cv(512, 48);
    auto height = [](double x) {
        // Every term uses a whole multiple of u, so height(x + 512) equals height(x) and the strip
        // joins seamlessly at its ends.
        double u = 2 * PI * x / 512;
        return 24 + 9 * std::sin(2 * u + 0.3) + 6 * std::sin(5 * u + 1.1) + 3 * std::sin(13 * u + 2.0) +
               1.5 * std::sin(29 * u);
    };
    for (int x = 0; x < 512; ++x) {
        // At x = 0 the slope reads x - 1, which periodicity makes the same as x = 511.
        double h = height(x), slope = height(x + 1) - height(x - 1);
        // Heights stay within about 24 plus or minus 19.5, so top lies within the 48 rows. max(0)
        // still guards row 0.
        int top = 48 - static_cast<int>(std::lround(h));
        for (int y = std::max(0, top); y < 48; ++y) {
            int depth = y - top;
            // Rising slopes are lit (6), level ones mid-tone (5) and falling ones dark (3). Each 9
            // rows below the crest darkens by one slot, never below 1.
            int c = slope > 0.4 ? 6 : (slope > -0.2 ? 5 : 3);
            c -= depth / 9;
            // Peaks above 30 get a snow cap whose depth grows with height, brighter on the lit
            // side.
            if (h > 30 && depth < (h - 30) / 3 + 1) c = slope > -0.2 ? 8 : 7;
            cv.set(x, y, std::max(1, c));
        }
    }
    // 512 / 16 = 32 columns of 48 / 16 = 3 tiles: 96 tiles.
    store_strips(tiles, T_MOUNTAIN, cv);
}

// ---------------------------------------------------------------- samples

std::vector<int16_t> to_pcm(const std::vector<double>& v, double peak) {
    // Normalises to the loudest sample; starting at 1e-9 keeps silence from dividing by zero.
    double m = 1e-9;
    for (double s : v) m = std::max(m, std::fabs(s));
    std::vector<int16_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(v[i] / m * peak, -1.0, 1.0) * 32767));
    return out;
}

std::vector<int16_t> synth_kick() {
    // 28 hundredths of a second of samples at the ADPCM-A rate.
    const int n = DA_ADPCMA_RATE * 28 / 100;
    std::vector<double> v(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / DA_ADPCMA_RATE;
        // The pitch falls from 166 Hz toward 46 Hz. Summing phase keeps the sweep continuous.
        phase += 2 * PI * (46 + 120 * std::exp(-t * 28)) / DA_ADPCMA_RATE;
        // A short linear click over the first 40 samples gives the attack.
        v[i] = std::sin(phase) * std::exp(-t * 9) + (i < 40 ? 0.4 * (1 - i / 40.0) : 0);
    }
    return to_pcm(v, 0.92);
}

std::vector<int16_t> synth_snare() {
    const int n = DA_ADPCMA_RATE * 22 / 100;
    std::vector<double> v(n);
    uint32_t rng = 0x1234567;
    double prev = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / DA_ADPCMA_RATE;
        double noise = (xorshift(rng) & 0xFFFF) / 32768.0 - 1.0;
        // Subtracting 0.6 of the previous noise value thins out the low end.
        double hp = noise - prev * 0.6;
        prev = noise;
        // Decaying noise, plus a 186 Hz tone that dies faster.
        v[i] = hp * std::exp(-t * 15) * 0.7 + std::sin(2 * PI * 186 * t) * std::exp(-t * 22) * 0.6;
    }
    return to_pcm(v, 0.85);
}

std::vector<int16_t> synth_hat() {
    const int n = DA_ADPCMA_RATE * 7 / 100;
    std::vector<double> v(n);
    uint32_t rng = 0xBEEF01;
    double prev = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / DA_ADPCMA_RATE;
        double noise = (xorshift(rng) & 0xFFFF) / 32768.0 - 1.0;
        // The difference of consecutive noise values leaves only the high end, and it decays
        // within a few hundredths of a second.
        v[i] = (noise - prev) * std::exp(-t * 55);
        prev = noise;
    }
    return to_pcm(v, 0.6);
}

std::vector<int16_t> synth_clap() {
    const int n = DA_ADPCMA_RATE * 25 / 100;
    std::vector<double> v(n);
    uint32_t rng = 0xC1A9;
    double lp = 0, prev = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / DA_ADPCMA_RATE;
        double noise = (xorshift(rng) & 0xFFFF) / 32768.0 - 1.0;
        // A one-pole low-pass; subtracting its previous output below turns it into a band of
        // noise.
        lp += (noise - lp) * 0.45;
        double band = lp - prev;
        prev = lp;
        double env = 0;
        for (int k = 0; k < 3; ++k) {
            double tk = t - k * 0.011;
            // Three sharp bursts 11 ms apart, each fading within its slot.
            if (tk >= 0 && tk < 0.011) env = std::max(env, std::exp(-tk * 180));
        }
        // A longer tail starts at 33 ms, after the third burst.
        if (t >= 0.033) env = std::max(env, std::exp(-(t - 0.033) * 18));
        v[i] = band * env;
    }
    return to_pcm(v, 0.8);
}

std::vector<int16_t> synth_boom() {
    const int n = DA_ADPCMA_RATE * 70 / 100;
    std::vector<double> v(n);
    uint32_t rng = 0xB00B5;
    double lp = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / DA_ADPCMA_RATE;
        double noise = (xorshift(rng) & 0xFFFF) / 32768.0 - 1.0;
        // The low-pass coefficient falls from 0.45 to 0.05, so the rumble darkens as it fades.
        lp += (noise - lp) * (0.05 + 0.4 * std::exp(-t * 8));
        // A 52 Hz tone adds the body under the noise.
        v[i] = lp * 3.0 * std::exp(-t * 4.5) + std::sin(2 * PI * 52 * t) * std::exp(-t * 6) * 0.6;
    }
    return to_pcm(v, 0.9);
}

// A sung "ah - ee - oh" from a pulse train through three formant resonators.
std::vector<int16_t> synth_voice() {
    const int fs = DA_ADPCMB_RATE;
    const int n = fs * 13 / 10;
    std::vector<double> v(n);
    struct Vowel {
        double f1, f2, f3;
    };
    const Vowel ah{730, 1090, 2440}, ee{300, 2250, 3000}, oh{520, 860, 2400};
    double y[3][2] = {};
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = double(i) / fs, u = t / 1.3;
        // ah until u = 0.45, a glide to ee until 0.55, ee until 0.72, a glide to oh until 0.8,
        // then oh. The ternary's middle case is replaced by the glide just below.
        Vowel w = u < 0.45 ? ah : (u < 0.55 ? ah : (u < 0.72 ? ee : oh));
        if (u >= 0.45 && u < 0.55) {
            double k = (u - 0.45) / 0.1;
            w = {ah.f1 + (ee.f1 - ah.f1) * k, ah.f2 + (ee.f2 - ah.f2) * k, ah.f3 + (ee.f3 - ah.f3) * k};
        } else if (u >= 0.72 && u < 0.8) {
            double k = (u - 0.72) / 0.08;
            w = {ee.f1 + (oh.f1 - ee.f1) * k, ee.f2 + (oh.f2 - ee.f2) * k, ee.f3 + (oh.f3 - ee.f3) * k};
        }
        // The pitch falls from 165 to 125 Hz. A 5.5 Hz vibrato of plus or minus 2.5% fades in over
        // the first third of a second.
        double f0 = (165 - 40 * u) * (1 + 0.025 * std::sin(2 * PI * 5.5 * t) * std::min(1.0, t * 3));
        phase += f0 / fs;
        // Phase stays in [0, 1), so the saw value below runs from 1 down to -1.
        phase -= std::floor(phase);
        double source = 1.0 - 2.0 * phase;  // falling saw
        double freqs[3] = {w.f1, w.f2, w.f3}, gains[3] = {1.0, 0.55, 0.3}, bw[3] = {90, 110, 160};
        double out = 0;
        for (int k = 0; k < 3; ++k) {
            // A two-pole resonator per formant. The pole radius comes from the bandwidth, and (1 -
            // rr) scales the input; y[k][0] is the last output and y[k][1] the one before it.
            double rr = std::exp(-PI * bw[k] / fs);
            double b1 = 2 * rr * std::cos(2 * PI * freqs[k] / fs), b2 = -rr * rr;
            double yk = (1 - rr) * source + b1 * y[k][0] + b2 * y[k][1];
            y[k][1] = y[k][0];
            y[k][0] = yk;
            out += yk * gains[k];
        }
        // 50 ms fade-in and a 250 ms fade-out that reaches zero at the end.
        double env = std::min(1.0, t / 0.05) * std::min(1.0, (1.3 - t) / 0.25);
        v[i] = out * env;
    }
    return to_pcm(v, 0.85);
}

// Appends samples to the ADPCM region at 256-byte boundaries, as the chip's
// address registers count, and returns {start, end} in 256-byte units.
struct Placed {
    // Inclusive 256-byte block numbers of the first and last byte.
    uint32_t start, end;
};

Placed place(std::vector<uint8_t>& region, uint32_t& cursor, std::vector<int16_t> pcm, bool type_b) {
    // Rounding up to 512 samples makes each sample fill whole 256-byte blocks and keeps the cursor
    // on a block boundary. For 1000 samples: 1024 samples, 512 bytes, blocks 0 to 1, cursor then
    // 512.
    pcm.resize((pcm.size() + 511) / 512 * 512, 0);
    std::vector<uint8_t> enc = type_b ? da_adpcmb_encode(pcm) : da_adpcma_encode(pcm);
    std::memcpy(&region[cursor], enc.data(), enc.size());
    Placed p{cursor >> 8, (cursor + static_cast<uint32_t>(enc.size()) - 1) >> 8};
    cursor += static_cast<uint32_t>(enc.size());
    return p;
}

// ---------------------------------------------------------------- text output

void equ(std::string& s, const char* name, long value) {
    char line[128];
    // Writes one assembler line in the form ".equ NAME, 0xHEX"; T_PLANET gives 0x2A000.
    std::snprintf(line, sizeof line, "        .equ %s, 0x%lX\n", name, value);
    s += line;
}

void words(std::string& s, const char* label, const std::vector<uint16_t>& w) {
    s += label;
    s += ":\n";
    // Eight values per ".word" line: twelve values become one line of 8 and one of 4.
    for (size_t i = 0; i < w.size(); i += 8) {
        s += "        .word ";
        for (size_t j = i; j < std::min(w.size(), i + 8); ++j) {
            char v[16];
            std::snprintf(v, sizeof v, "%s0x%04X", j == i ? "" : ",", w[j]);
            s += v;
        }
        s += "\n";
    }
}

// Saucer flight paths, one per program bank: 256 points on screen.
std::vector<uint8_t> build_banks() {
    const uint32_t bank_size = 0x100000;
    // Everything after the first 1 MiB of the program file; da_pack copies it there. Four banks
    // are written, each 1 MiB apart.
    std::vector<uint8_t> banks(DA_PROGRAM_SIZE - bank_size, 0);
    const char* names[4] = {"CIRCLE", "FIGURE EIGHT", "ZIGZAG", "LISSAJOUS"};
    for (int b = 0; b < 4; ++b) {
        uint8_t* base = &banks[static_cast<size_t>(b) * bank_size];
        // The bank name at offset 0, cut to 15 characters plus its terminator. Byte 0x11 holds the
        // bank number.
        std::snprintf(reinterpret_cast<char*>(base), 16, "%s", names[b]);
        base[0x10] = 0;
        base[0x11] = static_cast<uint8_t>(b);
        for (int i = 0; i < 256; ++i) {
            double a = i * 2 * PI / 256;
            double x = 0, y = 0;
            switch (b) {
                case 0: x = 160 + 110 * std::cos(a); y = 80 + 38 * std::sin(a); break;
                case 1: x = 160 + 125 * std::sin(a); y = 78 + 36 * std::sin(2 * a); break;
                case 2: {
                    // u ramps from 0 to 1 six times per loop; the triangle wave below sends y
                    // between 44 and 116.
                    double u = std::fmod(i * 6.0 / 256, 1.0);
                    x = 160 + 130 * std::sin(a);
                    y = 44 + 72 * (u < 0.5 ? u * 2 : 2 - u * 2);
                    break;
                }
                default: x = 160 + 120 * std::sin(3 * a + 0.5); y = 80 + 36 * std::sin(4 * a); break;
            }
            // Points are stored big-endian as x then y, each less 8 so the path marks the centre
            // of a 16x16 sprite. For the circle at i = 0, (270, 80) is stored as 01 06 00 48.
            int xi = static_cast<int>(std::lround(x)) - 8, yi = static_cast<int>(std::lround(y)) - 8;
            base[0x100 + i * 4 + 0] = static_cast<uint8_t>(xi >> 8);
            base[0x100 + i * 4 + 1] = static_cast<uint8_t>(xi);
            base[0x100 + i * 4 + 2] = static_cast<uint8_t>(yi >> 8);
            base[0x100 + i * 4 + 3] = static_cast<uint8_t>(yi);
        }
        // A signature word at the end of each bank, so switching is checkable.
        base[bank_size - 2] = 0xBA;
        base[bank_size - 1] = static_cast<uint8_t>(0x50 + b);
    }
    return banks;
}

}  // namespace

// ---------------------------------------------------------------- public

std::vector<uint8_t> da_adpcma_encode(std::span<const int16_t> pcm) {
    auto apply = [](AState& s, int n) { a_apply(s, n); };
    auto value = [](const AState& s, int n, int16_t target) -> int64_t {
        int u = a_unwrapped(s, n);
        // Nibbles that would push the 12-bit accumulator past its range are refused. The error
        // compares acc * 16, the decoder's output scale, with the target.
        if (u < -2048 || u > 2047) return -1;
        int64_t e = int64_t(u) * 16 - target;
        return e * e;
    };
    return encode<AState>(pcm, apply, value);
}

std::vector<int16_t> da_adpcma_decode(std::span<const uint8_t> data) {
    std::vector<int16_t> out;
    // Two samples per byte, high nibble first. Padding nibbles are decoded too.
    out.reserve(data.size() * 2);
    AState s;
    for (uint8_t byte : data)
        for (int n : {byte >> 4, byte & 15}) {
            a_apply(s, n);
            out.push_back(static_cast<int16_t>(s.acc * 16));
        }
    return out;
}

std::vector<uint8_t> da_adpcmb_encode(std::span<const int16_t> pcm) {
    auto apply = [](BState& s, int n) { b_apply(s, n); };
    // b_apply clamps, so the error is never negative and no nibble is refused.
    auto value = [](const BState& s, int n, int16_t target) -> int64_t {
        BState t = s;
        b_apply(t, n);
        int64_t e = int64_t(t.acc) - target;
        return e * e;
    };
    return encode<BState>(pcm, apply, value);
}

std::vector<int16_t> da_adpcmb_decode(std::span<const uint8_t> data) {
    std::vector<int16_t> out;
    out.reserve(data.size() * 2);
    BState s;
    for (uint8_t byte : data)
        for (int n : {byte >> 4, byte & 15}) {
            b_apply(s, n);
            out.push_back(static_cast<int16_t>(s.acc));
        }
    return out;
}

void da_fix_set(uint8_t* tile, int x, int y, int colour) {
    // Fix tiles are 8x8 at 4 bytes per row (32 bytes per tile): even x in the low nibble, odd x in
    // the high. x = 3, y = 2 is the high nibble of byte 9.
    uint8_t& b = tile[4 * y + (x >> 1)];
    if (x & 1)
        b = static_cast<uint8_t>((b & 0x0F) | (colour << 4));
    else
        b = static_cast<uint8_t>((b & 0xF0) | (colour & 15));
}

int da_fix_get(const uint8_t* tile, int x, int y) {
    uint8_t b = tile[4 * y + (x >> 1)];
    return (x & 1) ? b >> 4 : b & 15;
}

// The video chip reads screen column x of a row from byte (x XOR 7) >> 1 of
// the row's 8 bytes, the high nibble when x XOR 7 is odd.
void da_sprite_set(uint8_t* tile, int x, int y, int colour) {
    // x = 0 gives k = 7, the high nibble of byte 3; x = 7 the low nibble of byte 0; x = 8 gives k
    // = 15, the high nibble of byte 7.
    int k = x ^ 7;
    uint8_t& b = tile[8 * y + (k >> 1)];
    if (k & 1)
        b = static_cast<uint8_t>((b & 0x0F) | (colour << 4));
    else
        b = static_cast<uint8_t>((b & 0xF0) | (colour & 15));
}

int da_sprite_get(const uint8_t* tile, int x, int y) {
    int k = x ^ 7;
    uint8_t b = tile[8 * y + (k >> 1)];
    return (k & 1) ? b >> 4 : b & 15;
}

uint16_t da_colour(int r, int g, int b) {
    // Channels are rounded to 5 bits: 255 gives 31, 128 gives 16, 0 gives 0.
    auto five = [](int c) { return (std::clamp(c, 0, 255) * 31 + 127) / 255; };
    int R = five(r), G = five(g), B = five(b);
    // The low bit of R, G and B sits in bits 14, 13 and 12, and their upper four bits in bits 11
    // to 8, 7 to 4 and 3 to 0. White gives 0x7FFF.
    return static_cast<uint16_t>(((R & 1) << 14) | ((G & 1) << 13) | ((B & 1) << 12) | ((R >> 1) << 8) |
                                 ((G >> 1) << 4) | (B >> 1));
}

std::vector<uint8_t> da_zoom_table() {
    std::vector<uint8_t> z(DA_ZOOM_SIZE, 0);
    for (int s = 0; s < 256; ++s)
        for (int v = 0; v < 256; ++v) {
            int line = v <= s ? v * 256 / (s + 1) : 255;
            // The stored byte equals line; 256 * 256 entries are written.
            z[s * 256 + v] = static_cast<uint8_t>(((line >> 4) << 4) | (line & 15));
        }
    return z;
}

const uint8_t* da_glyph(int ch) {
    // Lower case falls back to the upper-case glyph.
    if (ch >= 'a' && ch <= 'z') ch -= 32;
    // Codes outside 0..127, or without a FONT entry, give null; callers treat null as a blank
    // cell.
    if (ch < 0 || ch >= 128 || !font_bits().present[ch]) return nullptr;
    return font_bits().rows[ch].data();
}

DemoAssets da_build_assets() {
    DemoAssets a;

    // Fix layers. Cartridge: tiles 0x00-0x7F text with a shaded face and a
    // drop shadow on a clear background, 0x80-0xFF the same on a panel,
    // 0x100 a plain panel. Board: plain white text with a shadow.
    a.fix.assign(DA_FIX_SIZE, 0);
    a.biosfix.assign(DA_BIOSFIX_SIZE, 0);
    for (int ch = 0; ch < 128; ++ch) {
        const uint8_t* g = da_glyph(ch);
        uint8_t* clear = &a.fix[ch * 32];
        uint8_t* panel = &a.fix[(0x80 + ch) * 32];
        uint8_t* board = &a.biosfix[ch * 32];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // A one-pixel left margin; the shadow falls one pixel right of and below each ink
                // pixel, only where there is no ink.
                bool ink = g && glyph_ink(g, x - 1, y);
                bool shade = g && !ink && glyph_ink(g, x - 2, y - 1);
                // Glyph rows 0 to 6 take face colours 1 to 7 of text_palette; row 7, below the
                // glyph, is capped at 7.
                int face = 1 + std::min(y, 6);
                da_fix_set(clear, x, y, ink ? face : (shade ? 15 : 0));
                da_fix_set(panel, x, y, ink ? face : (shade ? 15 : 14));
                da_fix_set(board, x, y, ink ? 1 : (shade ? 2 : 0));
            }
    }
    // Tile 0x100 is a plain panel in colour 14, exported as FIX_PANEL.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) da_fix_set(&a.fix[0x100 * 32], x, y, 14);

    // Sprite tiles.
    a.tiles.assign(DA_TILES_SIZE, 0);
    draw_big_font(a.tiles);
    draw_stars(a.tiles);
    draw_coins(a.tiles);
    draw_saucers(a.tiles);
    draw_bullet(a.tiles);
    draw_explosions(a.tiles);
    draw_ship(a.tiles);
    draw_mountains(a.tiles);
    draw_planet(a.tiles);

    a.zoom = da_zoom_table();

    // Samples: ADPCM-A drums from the start of the region, ADPCM-B voice at 1 MiB.
    a.adpcm.assign(DA_ADPCM_SIZE, 0);
    uint32_t cursor = 0;
    // Each place call advances cursor, so the drums lie back to back from the start of the region.
    Placed kick = place(a.adpcm, cursor, synth_kick(), false);
    Placed snare = place(a.adpcm, cursor, synth_snare(), false);
    Placed hat = place(a.adpcm, cursor, synth_hat(), false);
    Placed clap = place(a.adpcm, cursor, synth_clap(), false);
    Placed boom = place(a.adpcm, cursor, synth_boom(), false);
    cursor = 0x100000;
    // The voice starts at 0x100000, block 0x1000 in 256-byte units.
    Placed voice = place(a.adpcm, cursor, synth_voice(), true);

    a.banks = build_banks();

    // 68000 equates.
    std::string& m = a.m68k_layout;
    m += "| Generated by the asset tool: tile numbers, palettes, bands.\n";
    const std::pair<const char*, long> m68k_equ[] = {
        {"T_BIGFONT", T_BIGFONT},     {"T_STAR", T_STAR},       {"T_COIN", T_COIN},
        {"T_SAUCER", T_SAUCER},       {"T_BULLET", T_BULLET},   {"T_EXPLOSION", T_EXPLOSION},
        {"T_SHIP", T_SHIP},           {"T_MOUNTAIN", T_MOUNTAIN}, {"T_PLANET", T_PLANET},
        {"PAL_BIOS", PAL_BIOS},       {"PAL_TITLE", PAL_TITLE}, {"PAL_LIT", PAL_LIT},
        {"PAL_DIM", PAL_DIM},         {"PAL_LABEL", PAL_LABEL}, {"PAL_RED", PAL_RED},
        {"PAL_GREEN", PAL_GREEN},     {"PAL_SHIP1", PAL_SHIP1}, {"PAL_SHIP2", PAL_SHIP2},
        {"PAL_SAUCER", PAL_SAUCER},   {"PAL_COIN", PAL_COIN},   {"PAL_STAR", PAL_STAR},
        {"PAL_BULLET1", PAL_BULLET1}, {"PAL_BULLET2", PAL_BULLET2}, {"PAL_EXPLOSION", PAL_EXPLOSION},
        {"PAL_PLANET", PAL_PLANET},   {"PAL_MOUNTAIN", PAL_MOUNTAIN}, {"PAL_SCROLL", PAL_SCROLL},
        {"PAL_FLIP", PAL_FLIP},       {"PAL_COUNT", PAL_COUNT}, {"BANDS", BANDS},
        {"WATER_BAND", WATER_BAND},   {"FIX_PANEL", 0x100},
    };
    for (const auto& [name, value] : m68k_equ) equ(m, name, value);

    // 68000 tables: both palette banks, backdrop bands, a sine.
    std::string& t = a.m68k_tables;
    t += "| Generated by the asset tool.\n        .even\n";
    auto pals = palettes();
    std::vector<uint16_t> bank0, bank1;
    for (int p = 0; p < PAL_COUNT; ++p)
        for (int c = 0; c < 16; ++c) {
            Rgb col = pals[p][c];
            bank0.push_back(da_colour(col.r, col.g, col.b));
            // Sprite palettes (16 and up) get the underwater tint in bank 1; fix palettes are
            // copied unchanged. Each bank holds 28 * 16 = 448 words.
            Rgb u = p >= 16 ? underwater(col) : col;
            bank1.push_back(da_colour(u.r, u.g, u.b));
        }
    words(t, "palettes_bank0", bank0);
    words(t, "palettes_bank1", bank1);
    std::vector<uint16_t> bands, flat;
    for (const Rgb& c : sky_bands()) bands.push_back(da_colour(c.r, c.g, c.b));
    // A two-colour backdrop, sky then water, split at the same waterline band.
    for (int i = 0; i < BANDS; ++i) flat.push_back(i < WATER_BAND ? da_colour(36, 20, 70) : da_colour(20, 50, 100));
    words(t, "sky_bands", bands);
    words(t, "flat_bands", flat);
    words(t, "flash_bands", std::vector<uint16_t>(BANDS, da_colour(255, 236, 190)));
    std::vector<uint16_t> sine;
    for (int i = 0; i < 256; ++i)
        sine.push_back(static_cast<uint16_t>(static_cast<int16_t>(std::lround(256 * std::sin(i * 2 * PI / 256)))));
    words(t, "sine_table", sine);

    // Z80 equates and tables.
    std::string& z = a.z80_layout;
    z += "; Generated by the asset tool: sample addresses in 256-byte units.\n";
    const std::pair<const char*, Placed> samples[] = {
        {"KICK", kick}, {"SNARE", snare}, {"HAT", hat}, {"CLAP", clap}, {"BOOM", boom}, {"VOICE", voice},
    };
    for (const auto& [name, p] : samples) {
        std::string s = std::string("SMP_") + name;
        equ(z, (s + "_START").c_str(), p.start);
        equ(z, (s + "_END").c_str(), p.end);
    }
    // The voice rate over 8 MHz / 144 (about 55556 Hz), in units of 1/65536.
    equ(z, "VOICE_DELTA_N", std::lround(65536.0 * DA_ADPCMB_RATE / (8000000.0 / 144)));

    std::string& zt = a.z80_tables;
    zt += "; Generated by the asset tool.\n";
    // F-numbers of C4..B4 at block 4 for the chip at 8 MHz (fnum = f * 144 * 2^20 / 8 MHz / 2^(block - 1)).
    std::vector<uint16_t> fnum;
    for (int k = 0; k < 12; ++k) {
        // MIDI notes 60 to 71. C4 is 261.63 Hz, which gives 261.63 * 144 * 2^20 / 8e6 / 8 = about
        // 617.
        double f = 440.0 * std::pow(2.0, (60 + k - 69) / 12.0);
        fnum.push_back(static_cast<uint16_t>(std::lround(f * 144 * 1048576 / 8000000.0 / 8)));
    }
    words(zt, "fnum_table", fnum);
    // SSG tone periods of every MIDI note: 8 MHz / 64 / f, clamped to 12 bits.
    std::vector<uint16_t> period;
    for (int n = 0; n < 128; ++n) {
        double f = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        // 125000 is 8 MHz / 64. A4 (440 Hz) gives 284. Notes below about 30.5 Hz would need more
        // than 12 bits and are clamped to 4095.
        period.push_back(static_cast<uint16_t>(std::clamp(std::lround(125000.0 / f), 1L, 4095L)));
    }
    words(zt, "ssg_periods", period);
    return a;
}

int da_pack(const DemoAssets& assets, std::span<const uint8_t> game, std::span<const uint8_t> bios,
            std::span<const uint8_t> driver, DemoFiles& out, std::string& error) {
    // All three size checks run before anything is written, so on failure out is left as it was
    // and error holds the reason.
    if (game.size() > 0x100000) {
        error = "the game program is larger than the fixed 1 MiB area";
        return -1;
    }
    if (bios.size() > DA_BIOS_SIZE) {
        error = "the BIOS program is larger than 128 KiB";
        return -1;
    }
    if (driver.size() > DA_Z80_SIZE) {
        error = "the sound driver is larger than 128 KiB";
        return -1;
    }
    // The release files hold each 68000 word low byte first.
    auto swapped = [](std::vector<uint8_t> v) {
        for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
        return v;
    };
    std::vector<uint8_t> program(DA_PROGRAM_SIZE, 0);
    std::copy(game.begin(), game.end(), program.begin());
    // The banks fill exactly from 1 MiB to the end of the program file; the game part up to 1 MiB
    // is zero-padded.
    std::copy(assets.banks.begin(), assets.banks.end(), program.begin() + 0x100000);
    out.program = swapped(std::move(program));
    std::vector<uint8_t> b(DA_BIOS_SIZE, 0);
    std::copy(bios.begin(), bios.end(), b.begin());
    out.bios = swapped(std::move(b));
    out.fix = assets.fix;
    out.biosfix = assets.biosfix;
    out.tiles = assets.tiles;
    out.zoom = assets.zoom;
    // The sound driver is copied without swapping, zero-padded to the full size.
    out.z80.assign(DA_Z80_SIZE, 0);
    std::copy(driver.begin(), driver.end(), out.z80.begin());
    out.adpcm = assets.adpcm;
    return 0;
}

void da_standin_tiles(std::vector<uint8_t>& tiles) {
    // Leaves tiles unchanged when they are too short to hold tile DA_STANDIN_TITLE_TILE.
    if (tiles.size() < (static_cast<size_t>(DA_STANDIN_TITLE_TILE) + 1) * 128) return;
    uint8_t* t = &tiles[static_cast<size_t>(DA_STANDIN_TITLE_TILE) * 128];
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) da_sprite_set(t, x, y, da_helm(x, y));
}

int da_helm(int x, int y) {
    // A helm seen from the front: a dome, a visor slit and cheek guards,
    // in the ship palette's shades with an outline.
    static Canvas cv = [] {
        Canvas c(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The upper half of a circle of radius 6.5; together with the cheek guards it is
                // shaded by row, 2 + y / 4 (slots 2 to 5).
                bool dome = in_ellipse(x + 0.5, y + 0.5, 8, 8, 6.5, 6.5) && y < 9;
                bool cheeks = y >= 8 && y < 14 && ((x >= 2 && x < 6) || (x >= 10 && x < 14));
                bool crest = x >= 7 && x < 9 && y >= 1 && y < 9;
                if (dome || cheeks) c.set(x, y, 2 + y / 4);
                if (crest) c.set(x, y, 1);
                if (y == 8 && x >= 3 && x < 13) c.set(x, y, 0);  // visor slit
            }
        // The slit cleared on row 8 has drawn pixels around it, so the outline paints it in colour
        // 8 as well.
        outline(c, 8);
        return c;
    }();
    return cv.get(x, y);
}

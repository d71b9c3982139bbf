// Glyph atlases made on demand with stb_truetype, one per font and output
// pixel size, drawn as one textured rectangle per glyph.

#include "ui/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#pragma GCC diagnostic pop

// Font files compiled into the program, defined in another translation unit.
extern const unsigned char ui_font_black_ops_one[];
extern const std::size_t ui_font_black_ops_one_size;
extern const unsigned char ui_font_chakra_regular[];
extern const std::size_t ui_font_chakra_regular_size;
extern const unsigned char ui_font_chakra_semibold[];
extern const std::size_t ui_font_chakra_semibold_size;
extern const unsigned char ui_font_chakra_bold[];
extern const std::size_t ui_font_chakra_bold_size;

namespace {

struct FontFile {
    const unsigned char *bytes;
    const std::size_t *size;
};

// Indexed by the font number the text functions take, so the order has to match the font constants
// in the header.
const FontFile DATA[UI_FONT_COUNT] = {
    {ui_font_black_ops_one, &ui_font_black_ops_one_size},
    {ui_font_chakra_regular, &ui_font_chakra_regular_size},
    {ui_font_chakra_semibold, &ui_font_chakra_semibold_size},
    {ui_font_chakra_bold, &ui_font_chakra_bold_size},
};

// Slots 0-94: U+0020-U+007E; 95-190: U+00A0-U+00FF; 191-200: these marks.
constexpr int ASCII_SLOTS = 95;
constexpr int LATIN1_SLOTS = 96;
constexpr int EXTRA_COUNT = 10;
constexpr int SLOTS = ASCII_SLOTS + LATIN1_SLOTS + EXTRA_COUNT;
static_assert(SLOTS == 201);
constexpr int EXTRA_FIRST = ASCII_SLOTS + LATIN1_SLOTS;
// The slot of '?', 0x3F - 0x20 = 31, drawn for any character the atlas does not hold.
constexpr int QUESTION = '?' - 0x20;

int EXTRA[EXTRA_COUNT] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C,
                          0x201D, 0x2022, 0x2026, 0x2039, 0x203A};
// What a font without the mark draws instead.
constexpr char EXTRA_PLAIN[EXTRA_COUNT] = {'-', '-', '\'', '\'', '"', '"', '-', '.', '<', '>'};

// At most this many font and size pairs are kept; when a new one is needed beyond this, all are
// dropped and rebuilt.
constexpr int MAX_ATLASES = 40;
constexpr int MIN_PIXELS = 4;
constexpr int MAX_PIXELS = 400;
// An atlas starts at 256 pixels square and doubles up to 4096, five tries in all.
constexpr int FIRST_SIDE = 256;
constexpr int LAST_SIDE = 4096;

// One texture for one font at one pixel size, with the place and metrics of every slot.
struct Atlas {
    int font;
    int pixels;
    SDL_Texture *texture;
    int side;
    stbtt_packedchar glyphs[SLOTS];
};

// The renderer the cached textures belong to; the atlases are built on it.
SDL_Renderer *renderer;
stbtt_fontinfo info[UI_FONT_COUNT];
// Height of the capital H as a fraction of the em, used to place and size text.
float cap[UI_FONT_COUNT];
// Nonzero once every font has been read; the text functions do nothing before that.
int ready;
Atlas cache[MAX_ATLASES];
int n_cache;
// Count of atlases ever built, cache drops included.
int builds;
// Slot of each U+00A0-U+00FF and EXTRA code point, decided once per font.
short upper_slot[UI_FONT_COUNT][LATIN1_SLOTS + EXTRA_COUNT];

// The texts drawn since ui_text_log_start, one a line; what does not fit is
// left out.
constexpr std::size_t TEXT_LOG_SIZE = 32768;
char text_log[TEXT_LOG_SIZE];
std::size_t text_log_used;
bool text_log_on;

void log_text(const char *text) {
    const std::size_t n = std::strlen(text);
    // The 2 leaves room for the newline and the terminator; a text that does not fit is dropped
    // whole, while a shorter later one may still fit.
    if (text_log_used + n + 2 > TEXT_LOG_SIZE) return;
    std::memcpy(text_log + text_log_used, text, n);
    text_log_used += n;
    text_log[text_log_used++] = '\n';
    text_log[text_log_used] = 0;
}

void drop_atlases() {
    for (int i = 0; i < n_cache; i++) {
        if (cache[i].texture) SDL_DestroyTexture(cache[i].texture);
        cache[i].texture = nullptr;
    }
    // Entries are reused from 0, so the next lookup builds again.
    n_cache = 0;
}

// A renderer other than the one the atlases were made on cannot draw them.
void remember(SDL_Renderer *r) {
    // A null renderer keeps the current one and its atlases.
    if (r && r != renderer) {
        drop_atlases();
        renderer = r;
    }
}

float render_scale(SDL_Renderer *r) {
    float sx = 1.0f, sy = 1.0f;
    // Only the horizontal scale is used; a failed query, a zero or negative scale or NaN all count
    // as 1.
    if (!r || !SDL_GetRenderScale(r, &sx, &sy) || !(sx > 0.0f)) return 1.0f;
    return sx;
}

int pixel_size(float size, float scale) {
    float p = std::round(size * scale);
    // Sizes that round below 5 are built at 4 pixels: 4.4 gives 4, 4.6 gives 5.
    if (!(p >= 5.0f)) return MIN_PIXELS;  // also NaN
    if (p > MAX_PIXELS) return MAX_PIXELS;
    return static_cast<int>(p);
}

// Places every glyph of the three ranges in a side x side atlas; only when
// they all fit are they rasterised (one sample per pixel) into the bitmap.
bool pack(int f, int pixels, int side, std::vector<unsigned char> &bitmap, Atlas &a) {
    stbtt_pack_context pc;
    // No pixel buffer is given yet, so this only measures; a stride of 0 means rows of side bytes,
    // with 1 pixel of padding between glyphs.
    if (!stbtt_PackBegin(&pc, nullptr, side, side, 0, 1, nullptr)) return false;
    stbtt_PackSetOversampling(&pc, 1, 1);
    stbtt_pack_range ranges[3] = {};
    // The negative point-size form scales the font by its em, so `pixels` is the em height in
    // pixels.
    ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(pixels));
    ranges[0].first_unicode_codepoint_in_range = 0x20;
    ranges[0].num_chars = ASCII_SLOTS;
    ranges[0].chardata_for_range = a.glyphs;
    ranges[1].font_size = ranges[0].font_size;
    ranges[1].first_unicode_codepoint_in_range = 0xA0;
    ranges[1].num_chars = LATIN1_SLOTS;
    ranges[1].chardata_for_range = a.glyphs + ASCII_SLOTS;
    ranges[2].font_size = ranges[0].font_size;
    ranges[2].array_of_unicode_codepoints = EXTRA;
    ranges[2].num_chars = EXTRA_COUNT;
    ranges[2].chardata_for_range = a.glyphs + EXTRA_FIRST;

    stbrp_rect rects[SLOTS];
    // Gathers one rectangle per glyph of the three ranges and places them all; n is how many were
    // gathered.
    int n = stbtt_PackFontRangesGatherRects(&pc, &info[f], ranges, 3, rects);
    stbtt_PackFontRangesPackRects(&pc, rects, n);
    bool fits = true;
    for (int i = 0; i < n; i++) fits = fits && rects[i].was_packed;
    if (fits) {
        // The bitmap is made, zeroed, only once every glyph has a place, so a failed size costs no
        // rasterising.
        bitmap.assign(static_cast<size_t>(side) * side, 0);
        pc.pixels = bitmap.data();
        fits = stbtt_PackFontRangesRenderIntoRects(&pc, &info[f], ranges, 3, rects) != 0;
    }
    stbtt_PackEnd(&pc);
    return fits;
}

Atlas *atlas(int f, float size, float scale) {
    int p = pixel_size(size, scale);
    // Looks the pair up by font and pixel size, the size already rounded for the current render
    // scale.
    for (int i = 0; i < n_cache; i++)
        if (cache[i].font == f && cache[i].pixels == p) return &cache[i];
    if (!renderer) return nullptr;
    // A full cache is emptied completely rather than one entry evicted.
    if (n_cache == MAX_ATLASES) drop_atlases();

    Atlas &a = cache[n_cache];
    a.font = f;
    a.pixels = p;
    a.texture = nullptr;
    std::vector<unsigned char> coverage;
    int side = FIRST_SIDE;
    while (!pack(f, p, side, coverage, a)) {
        // n_cache is not advanced on any failure, so this slot is built again on the next try.
        if (side == LAST_SIDE) return nullptr;
        side *= 2;
    }
    a.side = side;

    // White ink whose alpha is the coverage; the caller's colour modulates it.
    std::vector<uint32_t> pixels(coverage.size());
    for (size_t i = 0; i < coverage.size(); i++)
        pixels[i] = 0x00FFFFFFu | (static_cast<uint32_t>(coverage[i]) << 24);
    SDL_Texture *t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                       SDL_TEXTUREACCESS_STATIC, side, side);
    if (!t) return nullptr;
    if (!SDL_UpdateTexture(t, nullptr, pixels.data(), side * 4)) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Linear filtering smooths glyphs when the logical size does not map to whole pixels.
    SDL_SetTextureScaleMode(t, SDL_SCALEMODE_LINEAR);
    a.texture = t;
    n_cache++;
    builds++;
    return &a;
}

bool valid_font(int f) { return f >= 0 && f < UI_FONT_COUNT; }

int slot_of(int f, uint32_t code) {
    // Printable ASCII maps directly ('A', 0x41, to slot 33); controls and DEL become '?'.
    if (code < 0x80) return (code >= 0x20 && code <= 0x7E) ? static_cast<int>(code) - 0x20 : QUESTION;
    // U+00A0-U+00FF use the slot decided per font, so é (0xE9) reads entry 0x49.
    if (code >= 0xA0 && code <= 0xFF) return upper_slot[f][code - 0xA0];
    for (int i = 0; i < EXTRA_COUNT; i++)
        if (code == static_cast<uint32_t>(EXTRA[i])) return upper_slot[f][LATIN1_SLOTS + i];
    return QUESTION;
}

void decide_slots(int f) {
    for (int i = 0; i < LATIN1_SLOTS; i++) {
        int code = 0xA0 + i;
        upper_slot[f][i] = static_cast<short>(
            stbtt_FindGlyphIndex(&info[f], code) ? ASCII_SLOTS + i : QUESTION);
    }
    for (int i = 0; i < EXTRA_COUNT; i++) {
        upper_slot[f][LATIN1_SLOTS + i] = static_cast<short>(
            stbtt_FindGlyphIndex(&info[f], EXTRA[i]) ? EXTRA_FIRST + i : EXTRA_PLAIN[i] - 0x20);
    }
}

// The label functions work on at most this many bytes of a text.
constexpr size_t LABEL_BYTES = 512;

// A font size whose capital H is 7 * scale tall: with a cap of 0.7 and scale 1 the size is 10.
float label_size(float scale) { return 7.0f * scale / cap[UI_FONT_SEMIBOLD]; }

}  // namespace

// Decodes one UTF-8 character and moves *text past it; at the terminator it returns 0 and steps
// past it, so callers stop on *p first. "é" as C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
uint32_t ui_utf8_next(const char **text) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(*text);
    uint32_t lead = *p++;
    *text = reinterpret_cast<const char *>(p);
    // ASCII and stray continuation bytes come back as they are.
    if (lead < 0xC0) return lead;
    int follow;
    uint32_t code;
    if (lead < 0xE0) {
        follow = 1;
        code = lead & 0x1F;
    } else if (lead < 0xF0) {
        follow = 2;
        code = lead & 0x0F;
    } else {
        follow = 3;
        code = lead & 0x07;
    }
    // A missing continuation byte (the terminator included) leaves the lead
    // byte standing for itself; decoding goes on at the byte after it.
    for (int i = 0; i < follow; i++) {
        // The terminator fails this test too, so decoding never reads past the end.
        if ((p[i] & 0xC0) != 0x80) return lead;
        code = (code << 6) | (p[i] & 0x3F);
    }
    *text = reinterpret_cast<const char *>(p + follow);
    return code;
}

int ui_glyph_slot(int font, uint32_t code) {
    // Returns -1 before ui_font_init has succeeded or for a font number out of range.
    if (!ready || !valid_font(font)) return -1;
    return slot_of(font, code);
}

int ui_font_atlas_count() { return n_cache; }
int ui_font_atlas_builds() { return builds; }

int ui_font_init(SDL_Renderer *r) {
    // Clears the atlases and ready first, so a failed init leaves the text functions inert.
    ui_font_destroy();
    renderer = r;
    for (int f = 0; f < UI_FONT_COUNT; f++) {
        const unsigned char *bytes = DATA[f].bytes;
        // Rejects files too small to hold a font header and files without a first font before
        // stb_truetype reads them.
        if (*DATA[f].size < 12 || stbtt_GetFontOffsetForIndex(bytes, 0) < 0 ||
            !stbtt_InitFont(&info[f], bytes, stbtt_GetFontOffsetForIndex(bytes, 0))) {
            std::fprintf(stderr, "font %d cannot be read\n", f);
            return -1;
        }
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int h = stbtt_FindGlyphIndex(&info[f], 'H');
        stbtt_GetGlyphBox(&info[f], h, &x0, &y0, &x1, &y1);
        // unitsPerEm sits 18 bytes into the TrueType head table.
        int units_per_em = ttUSHORT(info[f].data + info[f].head + 18);
        // The top of the H over the em gives the cap height; 0.7 is used when either value is
        // unusable.
        cap[f] = units_per_em > 0 ? static_cast<float>(y1) / units_per_em : 0.7f;
        if (!(cap[f] > 0.0f)) cap[f] = 0.7f;
        decide_slots(f);
    }
    ready = 1;
    return 0;
}

void ui_font_destroy() {
    drop_atlases();
    // The fonts stay parsed; only ready gates their use until the next init.
    ready = 0;
}

int font_create(SDL_Renderer *r) { return ui_font_init(r); }
void font_destroy() { ui_font_destroy(); }

float ui_cap_height(int font, float size) {
    // Falls back to 0.7 of the size, the same default a font gets when its H cannot be measured.
    if (!ready || !valid_font(font)) return size * 0.7f;
    return size * cap[font];
}

float ui_text(SDL_Renderer *r, int font, float size, float spacing, float x, float y,
              uint32_t colour, const char *text) {
    if (!text || !ready || !valid_font(font)) return 0.0f;
    if (text_log_on) log_text(text);
    remember(r);
    float s = render_scale(r);
    Atlas *a = atlas(font, size, s);
    if (!a) return 0.0f;
    // The colour is 0xAABBGGRR: the low byte is red, the top byte alpha.
    SDL_SetTextureColorMod(a->texture, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    SDL_SetTextureAlphaMod(a->texture, (colour >> 24) & 0xFF);

    // Layout runs in output pixels: the start and baseline are rounded there, and positions go
    // back to logical units by dividing by s.
    const float start = std::round(x * s);
    // y is the vertical middle of the capitals: the baseline sits half a cap height below it.
    const float baseline = std::round((y + size * cap[font] / 2.0f) * s);
    const float step = spacing * s;
    float pen = start;
    float end = start;
    const char *p = text;
    while (*p) {
        const stbtt_packedchar &g = a->glyphs[slot_of(font, ui_utf8_next(&p))];
        float gx = std::floor(pen + g.xoff + 0.5f);
        // A glyph with an empty box, such as a space, is not drawn but still advances the pen; a
        // null renderer only measures.
        if (r && g.x1 > g.x0 && g.y1 > g.y0) {
            float gy = std::floor(baseline + g.yoff + 0.5f);
            SDL_FRect src = {static_cast<float>(g.x0), static_cast<float>(g.y0),
                             static_cast<float>(g.x1 - g.x0), static_cast<float>(g.y1 - g.y0)};
            SDL_FRect dst = {gx / s, gy / s, src.w / s, (g.yoff2 - g.yoff) / s};
            SDL_RenderTexture(r, a->texture, &src, &dst);
        }
        // The width ends at the last glyph's advance, so no spacing is counted after it.
        end = pen + g.xadvance;
        pen = end + step;
    }
    // The drawn width in logical units.
    return (end - start) / s;
}

void ui_text_log_start() {
    text_log_on = true;
    // Turns logging on and empties the log.
    text_log_used = 0;
    text_log[0] = 0;
}

const char *ui_text_log() { return text_log; }

float ui_text_centered(SDL_Renderer *r, int font, float size, float spacing, float x, float y,
                       uint32_t colour, const char *text) {
    // Measures first, then draws with the left edge moved back by half the width.
    float w = ui_text_width(font, size, spacing, text);
    return ui_text(r, font, size, spacing, x - w / 2.0f, y, colour, text);
}

float ui_text_right(SDL_Renderer *r, int font, float size, float spacing, float x, float y,
                    uint32_t colour, const char *text) {
    float w = ui_text_width(font, size, spacing, text);
    return ui_text(r, font, size, spacing, x - w, y, colour, text);
}

float ui_fit_size(int font, float size, float spacing, const char *text, float width) {
    const float tw = ui_text_width(font, size, spacing, text);
    // Shrinks in proportion when too wide: a text 125 units wide at size 20 fitted to 100 gets
    // size 16. A zero or negative width keeps the size.
    return tw > width && tw > 0 && width > 0 ? size * width / tw : size;
}

float ui_text_width(int font, float size, float spacing, const char *text) {
    if (!text || !ready || !valid_font(font)) return 0.0f;
    float s = render_scale(renderer);
    Atlas *a = atlas(font, size, s);
    if (!a) return 0.0f;
    float advance = 0.0f;
    int count = 0;
    const char *p = text;
    while (*p) {
        // Counts code points, not bytes, so a two-byte é adds one advance and one gap.
        advance += a->glyphs[slot_of(font, ui_utf8_next(&p))].xadvance;
        count++;
    }
    if (count == 0) return 0.0f;
    // Spacing falls between glyphs only: three glyphs with spacing 1 add 2.
    return advance / s + spacing * static_cast<float>(count - 1);
}

char *font_upper(const char *text, char *buffer, size_t size) {
    if (!buffer || size == 0) return buffer;
    size_t n = 0;
    if (text) {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
        unsigned char prev = 0;
        // Copies at most size - 1 bytes, so the terminator always fits.
        for (; p[n] && n + 1 < size; n++) {
            unsigned char c = p[n];
            if (c >= 'a' && c <= 'z') {
                c = static_cast<unsigned char>(c - 0x20);
            } else if (prev == 0xC3 && c >= 0xA0 && c <= 0xBE && c != 0xB7) {
                // à..þ to À..Þ; ÷ (0xC3 0xB7) has no capital.
                c = static_cast<unsigned char>(c - 0x20);
            }
            buffer[n] = static_cast<char>(c);
            prev = p[n];
        }
    }
    buffer[n] = '\0';
    return buffer;
}

float font_width(const char *text, float scale) {
    if (!text || !ready) return 0.0f;
    char up[LABEL_BYTES];
    // Labels longer than 511 bytes are measured cut short, as font_text draws them.
    font_upper(text, up, sizeof up);
    return ui_text_width(UI_FONT_SEMIBOLD, label_size(scale), 0.5f * scale, up);
}

float font_text(SDL_Renderer *r, float x, float y, float scale, int ink, const char *text) {
    if (!text || !ready) return 0.0f;
    // Any ink outside 0 to 3 falls back to ink 0.
    if (ink < 0 || ink > 3) ink = 0;
    char up[LABEL_BYTES];
    font_upper(text, up, sizeof up);
    const float size = label_size(scale);
    const float spacing = 0.5f * scale;
    const float shadow = 0.6f * scale;
    // The shadow is no text of its own for the log.
    const bool logging = text_log_on;
    text_log_on = false;
    // A dark shadow at alpha 0xAA, 0.6 * scale down and to the right, drawn before the text so the
    // text lies on top.
    ui_text(r, UI_FONT_SEMIBOLD, size, spacing, x + shadow, y + 4.0f * scale + shadow, 0xAA000000u, up);
    text_log_on = logging;
    // Centring on y + 4 * scale with a cap height of 7 * scale puts the capitals between y + 0.5 *
    // scale and y + 7.5 * scale.
    return ui_text(r, UI_FONT_SEMIBOLD, size, spacing, x, y + 4.0f * scale, INKS[ink], up);
}

float font_centered(SDL_Renderer *r, float centre_x, float y, float scale, int ink,
                    const char *text) {
    float w = font_width(text, scale);
    // The left edge is rounded to a whole logical unit.
    return font_text(r, std::round(centre_x - w / 2.0f), y, scale, ink, text);
}

float font_factor(float width, float height) {
    // The smaller of the two ratios to a 480 x 300 area, at least 0.5: a 1920 x 1080 output gives
    // min(4, 3.6) = 3.6.
    return std::max(0.5f, std::min(width / 480.0f, height / 300.0f));
}

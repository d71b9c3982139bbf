// Text drawing on a real SDL renderer (offscreen video driver): what is
// measured must match the ink that lands, accented letters must come from
// their own glyphs, and atlases must be made once.

#include "ui/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 640;
constexpr int H = 200;

struct Ink {
    int left = W, right = -1, top = H, bottom = -1;
    long count = 0;
    bool any() const { return count > 0; }
};

// One window and renderer for the whole suite: SDL's start-up is the slow
// part. Each test starts with fresh fonts and a black picture. SDL's own
// software renderer: the same pixels on every machine, and no GL library
// loaded behind the test's back.
class Font : public ::testing::Test {
protected:
    static inline SDL_Window *window = nullptr;
    static inline SDL_Renderer *renderer = nullptr;

    static void SetUpTestSuite() {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "offscreen", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        if (!SDL_Init(SDL_INIT_VIDEO)) return;
        SDL_CreateWindowAndRenderer("font", W, H, 0, &window, &renderer);
    }
    static void TearDownTestSuite() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        renderer = nullptr;
        window = nullptr;
        SDL_Quit();
    }

    void SetUp() override {
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        ASSERT_EQ(ui_font_init(renderer), 0);
        clear();
    }
    void TearDown() override { ui_font_destroy(); }

    void clear() {
        SDL_SetRenderScale(renderer, 1.0f, 1.0f);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }

    // Output pixels as 0xAABBGGRR.
    std::vector<uint32_t> pixels() {
        std::vector<uint32_t> out;
        SDL_Surface *s = SDL_RenderReadPixels(renderer, nullptr);
        if (!s) return out;
        SDL_Surface *c = SDL_ConvertSurface(s, SDL_PIXELFORMAT_ABGR8888);
        SDL_DestroySurface(s);
        if (!c) return out;
        out.resize(static_cast<size_t>(c->w) * c->h);
        for (int y = 0; y < c->h; y++)
            std::memcpy(&out[static_cast<size_t>(y) * c->w],
                        static_cast<const uint8_t *>(c->pixels) + y * c->pitch, c->w * 4);
        SDL_DestroySurface(c);
        return out;
    }

    // Pixels whose strongest channel passes the threshold.
    Ink ink(int threshold = 96) {
        Ink k;
        std::vector<uint32_t> px = pixels();
        if (px.size() != static_cast<size_t>(W) * H) return k;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                uint32_t p = px[static_cast<size_t>(y) * W + x];
                int m = std::max({int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)});
                if (m < threshold) continue;
                k.count++;
                k.left = std::min(k.left, x);
                k.right = std::max(k.right, x);
                k.top = std::min(k.top, y);
                k.bottom = std::max(k.bottom, y);
            }
        return k;
    }
};

TEST(FontDecode, Utf8) {
    struct Case {
        const char *text;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"Az", {'A', 'z'}},
        {"\xC3\xB1", {0xF1}},                           // ñ
        {"\xE2\x80\xA6", {0x2026}},                     // …
        {"\xF0\x9F\x98\x80", {0x1F600}},                // four-byte sequence
        {"\x80", {0x80}},                               // stray continuation: Latin-1 value
        {"\xC3" "A", {0xC3, 'A'}},                      // missing continuation: lead stands alone
        {"\xE2\x80", {0xE2, 0x80}},                     // cut short by the terminator
        {"\xC3", {0xC3}},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> got;
        const char *p = c.text;
        while (*p) got.push_back(ui_utf8_next(&p));
        EXPECT_EQ(got, c.codes) << "text " << c.text;
    }
}

TEST(FontUpper, Labels) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"menu 2", "MENU 2"},
        {"a\xC3\xB1o", "A\xC3\x91O"},              // año -> AÑO
        {"\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xBC", "\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A\xC3\x9C"},
        {"7 \xC3\xB7 2", "7 \xC3\xB7 2"},          // ÷ has no capital
        {"\xC3\xBF", "\xC3\xBF"},                  // ÿ: its capital is outside Latin-1
        {"\xC2\xBFqu\xC3\xA9?", "\xC2\xBFQU\xC3\x89?"},
    };
    char buf[64];
    for (const Case &c : cases) EXPECT_STREQ(font_upper(c.in, buf, sizeof buf), c.out) << c.in;
    EXPECT_STREQ(font_upper("abcdef", buf, 4), "ABC");
    EXPECT_STREQ(font_upper(nullptr, buf, sizeof buf), "");
}

TEST(FontFactor, Window) {
    EXPECT_FLOAT_EQ(font_factor(960, 600), 2.0f);
    EXPECT_FLOAT_EQ(font_factor(1920, 600), 2.0f);  // the smaller ratio
    EXPECT_FLOAT_EQ(font_factor(100, 100), 0.5f);
}

TEST(FontUninitialised, DrawsNothing) {
    ui_font_destroy();
    EXPECT_EQ(ui_text(nullptr, 1, 20, 0, 0, 0, 0xFFFFFFFF, "A"), 0.0f);
    EXPECT_EQ(ui_text_width(1, 20, 0, "A"), 0.0f);
    EXPECT_FLOAT_EQ(ui_cap_height(1, 10), 7.0f);
    EXPECT_EQ(ui_glyph_slot(1, 'A'), -1);
}

TEST_F(Font, CapHeights) {
    for (int f = 0; f < UI_FONT_COUNT; f++) {
        float c = ui_cap_height(f, 1.0f);
        EXPECT_GT(c, 0.5f) << f;
        EXPECT_LT(c, 0.9f) << f;
    }
}

TEST_F(Font, GlyphSlots) {
    struct Case {
        uint32_t code;
        int slot;
    } cases[] = {
        {' ', 0}, {'A', 33}, {'~', 94},
        {0x07, 31}, {0x7F, 31},             // controls draw "?"
        {0xA0, 95}, {0xF1, 176}, {0xFF, 190},
        {0x20AC, 31},                        // euro: not in the atlases
        {0x90, 31},
    };
    for (int f = 1; f <= 3; f++)
        for (const Case &c : cases) EXPECT_EQ(ui_glyph_slot(f, c.code), c.slot) << f << " " << c.code;
    // The ellipsis and the other marks: their own slot when the font has
    // them, else the plain character.
    const uint32_t extra[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x2039, 0x203A};
    const char plain[] = "--''\"\"-.<>";
    for (int f = 0; f < UI_FONT_COUNT; f++)
        for (int i = 0; i < 10; i++) {
            int s = ui_glyph_slot(f, extra[i]);
            EXPECT_TRUE(s == 191 + i || s == plain[i] - 0x20) << f << " " << i << " " << s;
        }
    EXPECT_EQ(ui_glyph_slot(1, 0x2026), 198);  // Chakra Petch has the ellipsis
}

TEST_F(Font, WidthCountsSpacingBetweenGlyphs) {
    for (int f = 0; f < UI_FONT_COUNT; f++) {
        float a = ui_text_width(f, 20, 0, "A");
        float ab = ui_text_width(f, 20, 0, "AB");
        EXPECT_GT(a, 0.0f);
        EXPECT_FLOAT_EQ(ui_text_width(f, 20, 2, "A"), a);
        EXPECT_FLOAT_EQ(ui_text_width(f, 20, 2, "AB"), ab + 2.0f);
        EXPECT_EQ(ui_text_width(f, 20, 2, ""), 0.0f);
        EXPECT_EQ(ui_text_width(f, 20, 2, nullptr), 0.0f);
    }
    // Unknown characters are as wide as the "?" drawn for them.
    EXPECT_FLOAT_EQ(ui_text_width(1, 20, 0, "\xE2\x82\xAC"), ui_text_width(1, 20, 0, "?"));
}

TEST_F(Font, InkMatchesMeasuredWidthAndCapitalMiddle) {
    struct Case {
        int font;
        float size, spacing, scale;
        const char *text;
    } cases[] = {
        {1, 24, 0, 1, "HIM"},
        {2, 30, 3, 1, "MENU HELD"},
        {0, 40, 0, 1, "TARN"},
        {3, 12, 1, 2, "HIM IN"},  // render scale 2: logical units in, output pixels out
    };
    for (const Case &c : cases) {
        clear();
        SDL_SetRenderScale(renderer, c.scale, c.scale);
        const float x = 40, y = 60;
        float w = ui_text(renderer, c.font, c.size, c.spacing, x, y, 0xFFFFFFFF, c.text);
        EXPECT_FLOAT_EQ(w, ui_text_width(c.font, c.size, c.spacing, c.text)) << c.text;
        SDL_SetRenderScale(renderer, 1, 1);
        Ink k = ink();
        ASSERT_TRUE(k.any()) << c.text;
        // These letters have small side bearings: the ink spans the width.
        const float s = c.scale, tol = 0.12f * c.size * s + 2;
        EXPECT_NEAR(k.left, x * s, tol) << c.text;
        EXPECT_NEAR(k.right + 1, (x + w) * s, tol) << c.text;
        // Capitals: their middle at y, their height the cap height.
        EXPECT_NEAR((k.top + k.bottom + 1) / 2.0f, y * s, 2.0f) << c.text;
        EXPECT_NEAR(k.bottom + 1 - k.top, ui_cap_height(c.font, c.size) * s, 2.5f) << c.text;
    }
}

TEST_F(Font, CentredAndRightAligned) {
    float w = ui_text_width(1, 24, 0, "HIH");
    ui_text_centered(renderer, 1, 24, 0, 320, 50, 0xFFFFFFFF, "HIH");
    Ink c = ink();
    EXPECT_NEAR((c.left + c.right + 1) / 2.0f, 320, 3);
    clear();
    EXPECT_NEAR(ui_text_right(renderer, 1, 24, 0, 600, 50, 0xFFFFFFFF, "HIH"), w, 1e-3);
    Ink r = ink();
    EXPECT_NEAR(r.right + 1, 600, 4);
}

TEST_F(Font, SpanishLettersHaveTheirOwnGlyphs) {
    ui_text(renderer, 1, 40, 0, 20, 100, 0xFFFFFFFF, "?");
    const long question = ink(1).count;
    const char *letters[] = {"\xC3\xA1", "\xC3\xA9", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA",
                             "\xC3\xB1", "\xC3\xBC", "\xC2\xBF", "\xC2\xA1", "\xC3\x91"};
    for (int f = 0; f < UI_FONT_COUNT; f++)
        for (const char *l : letters) {
            clear();
            EXPECT_GT(ui_text(renderer, f, 40, 0, 20, 100, 0xFFFFFFFF, l), 0.0f);
            Ink k = ink(1);
            EXPECT_TRUE(k.any()) << f << " " << l;
            if (f == 1) {
                EXPECT_NE(k.count, question) << l;
            }
            const char *p = l;
            EXPECT_NE(ui_glyph_slot(f, ui_utf8_next(&p)), '?' - 0x20) << f << " " << l;
        }
}

TEST_F(Font, ColourModulatesTheInk) {
    ui_text(renderer, 3, 40, 0, 20, 100, 0xFF0000FF, "HH");  // opaque red (0xAABBGGRR)
    std::vector<uint32_t> px = pixels();
    long red = 0, other = 0;
    for (uint32_t p : px) {
        if ((p & 0xFF) > 200) red++;
        if (((p >> 8) & 0xFF) > 20 || ((p >> 16) & 0xFF) > 20) other++;
    }
    EXPECT_GT(red, 50);
    EXPECT_EQ(other, 0);
    clear();
    ui_text(renderer, 3, 40, 0, 20, 100, 0x00FFFFFF, "HH");  // transparent
    EXPECT_FALSE(ink(1).any());
}

TEST_F(Font, AtlasesAreMadeOnceAndShared) {
    const int before = ui_font_atlas_builds();
    ui_text(renderer, 1, 20, 0, 10, 50, 0xFFFFFFFF, "first");
    EXPECT_EQ(ui_font_atlas_builds(), before + 1);
    ui_text(renderer, 1, 20, 0, 10, 80, 0xFFFFFFFF, "second");
    ui_text_width(1, 20, 0, "third");
    EXPECT_EQ(ui_font_atlas_builds(), before + 1);
    EXPECT_EQ(ui_font_atlas_count(), 1);

    // Sizes rounding to 0-4 output pixels share the 4-pixel atlas.
    for (float size : {0.0f, 1.0f, 3.2f, 4.4f}) ui_text(renderer, 2, size, 0, 10, 50, 0xFFFFFFFF, "a");
    EXPECT_EQ(ui_font_atlas_count(), 2);

    // Another render scale is another pixel size.
    SDL_SetRenderScale(renderer, 2, 2);
    ui_text(renderer, 1, 20, 0, 10, 50, 0xFFFFFFFF, "x");
    EXPECT_EQ(ui_font_atlas_count(), 3);
}

TEST_F(Font, FullCacheIsDroppedWhole) {
    // Forty small atlases: four fonts at ten pixel sizes.
    for (int f = 0; f < UI_FONT_COUNT; f++)
        for (int p = 4; p < 14; p++) ui_text_width(f, static_cast<float>(p), 0, "a");
    EXPECT_EQ(ui_font_atlas_count(), 40);
    ui_text_width(2, 9.0f, 0, "a");
    EXPECT_EQ(ui_font_atlas_count(), 40);
    ui_text_width(1, 14.0f, 0, "a");
    EXPECT_EQ(ui_font_atlas_count(), 1);
    ui_font_destroy();
    EXPECT_EQ(ui_font_atlas_count(), 0);
    EXPECT_EQ(ui_text(renderer, 1, 20, 0, 0, 0, 0xFFFFFFFF, "A"), 0.0f);
}

TEST_F(Font, LargestSizeStillDraws) {
    // 400 output pixels an em is the largest atlas there is.
    float w = ui_text(renderer, 1, 1000, 0, 0, 100, 0xFFFFFFFF, "I");
    EXPECT_GT(w, 0.0f);
    EXPECT_FLOAT_EQ(w, ui_text_width(1, 400, 0, "I"));
}

TEST_F(Font, LabelsAreUpperCaseInInkWithShadow) {
    const float k = 2;
    float w = font_text(renderer, 30, 40, k, 1, "pause");
    EXPECT_FLOAT_EQ(w, font_width("PAUSE", k));
    EXPECT_FLOAT_EQ(w, font_width("pause", k));
    std::vector<uint32_t> px = pixels();
    long amber = 0;
    int top = H, bottom = -1;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint32_t p = px[static_cast<size_t>(y) * W + x];
            if ((p & 0xFF) > 200 && ((p >> 8) & 0xFF) > 120 && ((p >> 16) & 0xFF) < 40) {
                amber++;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    EXPECT_GT(amber, 50);
    // Capitals 7k tall, their top 0.5k below y.
    EXPECT_NEAR(top, 40 + 0.5f * k, 2.0f);
    EXPECT_NEAR(bottom + 1 - top, 7 * k, 2.5f);

    clear();
    float cw = font_centered(renderer, 320, 40, k, 0, "pause");
    EXPECT_FLOAT_EQ(cw, w);
    Ink c = ink();
    EXPECT_NEAR((c.left + c.right + 1) / 2.0f, 320, 3.0f);
}

}  // namespace

// The menu's flat shapes on a software renderer over a plain surface: which
// pixels each shape covers and which it leaves alone. The golden menu
// pictures show few of the gamepad picture's shapes (discs of the rim-turn
// kind, strokes, many-sided fans), so they are checked here.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "ui/draw.h"

namespace {

constexpr int W = 100, H = 100;
constexpr UiRgb RED{200, 40, 20};

static_assert(ui_ink(UiRgb{1, 2, 3}, 4) == 0x04030201u);
static_assert(ui_ink(UI_ACCENT) == 0xFF00A9F2u);

struct Pt {
    int x, y;
};

class Draw : public ::testing::Test {
protected:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* r = nullptr;

    void SetUp() override {
        surface = SDL_CreateSurface(W, H, SDL_PIXELFORMAT_XRGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        r = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(r, nullptr) << SDL_GetError();
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    }
    void TearDown() override {
        if (r) SDL_DestroyRenderer(r);
        if (surface) SDL_DestroySurface(surface);
    }
    void clear() {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    UiRgb at(Pt p) {
        SDL_FlushRenderer(r);
        Uint8 cr = 0, cg = 0, cb = 0, ca = 0;
        SDL_ReadSurfacePixel(surface, p.x, p.y, &cr, &cg, &cb, &ca);
        return UiRgb{cr, cg, cb};
    }
};

bool same(UiRgb a, UiRgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A circle of n points around (cx, cy), from angle 0 counter-clockwise on screen.
std::vector<SDL_FPoint> circle(int n, float cx, float cy, float radius, float turn = 1) {
    std::vector<SDL_FPoint> p;
    for (int i = 0; i < n; ++i) {
        const float t = 6.2831853f * turn * i / n;
        p.push_back({cx + radius * std::cos(t), cy - radius * std::sin(t)});
    }
    return p;
}

TEST_F(Draw, ShapesCoverTheirPixelsAndNoOthers) {
    struct Case {
        const char* name;
        std::function<void(SDL_Renderer*)> draw;
        std::vector<Pt> inside;
        std::vector<Pt> outside;
    };
    const std::vector<SDL_FPoint> ring26 = circle(26, 50, 50, 20);
    const Case cases[] = {
        {"rect", [](SDL_Renderer* r) { ui_rect(r, 10, 10, 20, 10, RED); },
         {{10, 10}, {29, 19}, {20, 15}}, {{30, 10}, {10, 20}, {9, 10}, {10, 9}}},
        {"outline", [](SDL_Renderer* r) { ui_outline(r, 10, 10, 40, 30, 3, RED); },
         {{10, 10}, {12, 25}, {49, 39}, {47, 20}, {30, 11}, {30, 38}},
         {{13, 13}, {30, 25}, {46, 36}, {50, 20}, {30, 40}}},
        {"fan of 26 points", [&ring26](SDL_Renderer* r) { ui_fan(r, ring26.data(), 26, RED); },
         {{50, 50}, {68, 50}, {32, 50}, {50, 32}, {50, 68}, {62, 62}},
         {{72, 50}, {28, 50}, {50, 72}, {50, 28}, {66, 66}, {34, 34}}},
        {"disc", [](SDL_Renderer* r) { ui_disc(r, 50, 50, 20, RED); },
         {{50, 50}, {68, 50}, {32, 50}, {50, 32}, {50, 68}, {62, 62}},
         {{72, 50}, {28, 50}, {50, 72}, {50, 28}, {66, 66}, {34, 34}}},
        {"disc of 16 slices", [](SDL_Renderer* r) { ui_disc(r, 50, 50, 20, RED, 16); },
         {{50, 50}, {67, 50}, {33, 50}, {50, 33}, {50, 67}, {61, 61}},
         {{72, 50}, {28, 50}, {50, 72}, {50, 28}, {66, 66}, {34, 34}}},
        {"disc over a full turn", [](SDL_Renderer* r) { ui_disc_turn(r, 50, 50, 20, RED); },
         {{50, 50}, {68, 50}, {32, 50}, {50, 32}, {50, 68}, {62, 62}, {68, 51}, {68, 49}},
         {{72, 50}, {28, 50}, {50, 72}, {50, 28}, {66, 66}, {34, 34}}},
        {"horizontal stroke", [](SDL_Renderer* r) { ui_line(r, 10, 50, 90, 50, 6, RED); },
         {{50, 48}, {50, 51}, {12, 50}, {88, 50}}, {{50, 45}, {50, 54}, {6, 50}, {93, 50}}},
        {"diagonal stroke", [](SDL_Renderer* r) { ui_line(r, 10, 10, 90, 90, 6, RED); },
         {{50, 50}, {30, 30}, {80, 80}, {51, 49}}, {{50, 40}, {40, 50}, {5, 5}, {95, 95}}},
        {"stroke of no length", [](SDL_Renderer* r) { ui_line(r, 50, 50, 50, 50, 6, RED); }, {}, {{50, 50}}},
        {"arrow right", [](SDL_Renderer* r) { ui_arrow(r, 50, 50, 40, 0, RED); },
         {{37, 50}, {64, 50}, {37, 33}, {37, 67}}, {{31, 50}, {71, 50}, {60, 40}, {60, 60}}},
        {"arrow up", [](SDL_Renderer* r) { ui_arrow(r, 50, 50, 40, 1, RED); },
         {{50, 61}, {50, 38}, {33, 62}, {67, 62}}, {{50, 67}, {50, 31}, {40, 40}, {60, 40}}},
        {"arrow down", [](SDL_Renderer* r) { ui_arrow(r, 50, 50, 40, 2, RED); },
         {{50, 39}, {50, 62}, {33, 38}, {67, 38}}, {{50, 33}, {50, 69}, {40, 60}, {60, 60}}},
        {"arrow left", [](SDL_Renderer* r) { ui_arrow(r, 50, 50, 40, 3, RED); },
         {{63, 50}, {36, 50}, {63, 33}, {63, 67}}, {{69, 50}, {29, 50}, {40, 40}, {40, 60}}},
        {"arrow of a larger number points left", [](SDL_Renderer* r) { ui_arrow(r, 50, 50, 40, 7, RED); },
         {{63, 50}, {36, 50}}, {{69, 50}, {29, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        c.draw(r);
        for (const Pt p : c.inside) EXPECT_TRUE(same(at(p), RED)) << "(" << p.x << ", " << p.y << ") not drawn";
        for (const Pt p : c.outside)
            EXPECT_TRUE(same(at(p), UiRgb{0, 0, 0})) << "(" << p.x << ", " << p.y << ") drawn";
    }
}

// Translucent shapes mix with what is under them, whichever primitive draws.
TEST_F(Draw, AlphaReachesEveryShape) {
    struct Case {
        const char* name;
        std::function<void(SDL_Renderer*)> draw;
        Pt probe;
    };
    const Case cases[] = {
        {"rect", [](SDL_Renderer* r) { ui_rect(r, 10, 10, 20, 20, RED, 128); }, {20, 20}},
        {"outline", [](SDL_Renderer* r) { ui_outline(r, 10, 10, 40, 40, 4, RED, 128); }, {11, 30}},
        {"quad", [](SDL_Renderer* r) { ui_quad(r, {10, 10}, {10, 40}, {40, 40}, {40, 10}, RED, 128); }, {25, 25}},
        {"stroke", [](SDL_Renderer* r) { ui_line(r, 10, 50, 90, 50, 6, RED, 128); }, {50, 50}},
        {"disc", [](SDL_Renderer* r) { ui_disc(r, 50, 50, 20, RED, 24, 128); }, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        c.draw(r);
        const UiRgb got = at(c.probe);
        EXPECT_NEAR(got.r, RED.r / 2, 2);
        EXPECT_NEAR(got.g, RED.g / 2, 2);
        EXPECT_NEAR(got.b, RED.b / 2, 2);
    }
}

// A polygon of more points than a fan holds is drawn from its first
// UI_FAN_MAX points, and nothing is read or written past them.
TEST_F(Draw, FanOfTooManyPointsKeepsTheFirstOnes) {
    // 40 points on three quarters of a circle: the first 26 reach just past
    // the half turn, so the lower right quarter is left empty.
    const std::vector<SDL_FPoint> p = circle(40, 50, 50, 30, 0.75f);
    clear();
    ui_fan(r, p.data(), static_cast<int>(p.size()), RED);
    EXPECT_TRUE(same(at({50, 30}), RED));  // above the centre
    EXPECT_TRUE(same(at({55, 44}), RED));
    EXPECT_TRUE(same(at({50, 72}), UiRgb{0, 0, 0}));  // below: the later points only
    EXPECT_TRUE(same(at({40, 70}), UiRgb{0, 0, 0}));
}

// Labels upper-cased for drawing stay readable until four more are made.
TEST(DrawText, UpperCaseResultsLastForFourCalls) {
    const char* a = ui_upper("play");
    const char* b = ui_upper("back");
    const char* c = ui_upper("Tab");
    const char* d = ui_upper("señal");
    EXPECT_STREQ(a, "PLAY");
    EXPECT_STREQ(b, "BACK");
    EXPECT_STREQ(c, "TAB");
    EXPECT_STREQ(d, "SEÑAL");
}

}  // namespace

// The picture step on SDL's offscreen video driver with its software
// renderer: where the picture lands, what each filter does to the board's
// colours, and the scanline and CRT looks against small golden images.
//
// To regenerate the golden images after a deliberate change of the look:
//   TARN_UPDATE_GOLDEN=1 ./build/present_test --gtest_filter='Present.Looks*'
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "board/board.h"
#include "frontend/crt.h"
#include "frontend/crt_cpu.h"
#include "frontend/platform.h"
#include "files/png.h"
#include "frontend/present.h"
#include "settings/settings.h"

#include "stb_png.h"

namespace {

const std::string GOLDEN = std::string(TARN_SOURCE_DIR) + "/tests/frontend/golden/";

// A window of w x h with its software renderer and the game texture, made
// for one case and taken down in the window's own order.
struct Screen {
    Screen(int w, int h) {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        // A plain framebuffer under the window, no GL library behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_Init(SDL_INIT_VIDEO) || !SDL_CreateWindowAndRenderer("present", w, h, 0, &platform.window, &platform.render)) return;
        platform.tex = SDL_CreateTexture(platform.render, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, VX_SCREEN_W,
                                VX_SCREEN_H);
    }
    ~Screen() {
        crt_destroy();
        if (platform.tex_big) SDL_DestroyTexture(platform.tex_big);
        if (platform.tex) SDL_DestroyTexture(platform.tex);
        if (platform.render) SDL_DestroyRenderer(platform.render);
        if (platform.window) SDL_DestroyWindow(platform.window);
        platform.tex_big = platform.tex = nullptr;
        platform.render = nullptr;
        platform.window = nullptr;
        SDL_Quit();
    }
    bool ok() const { return platform.tex != nullptr; }
};

// The window's pixels as 0xRRGGBB after one drawn frame.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

Shot draw_frame() {
    int w = 0, h = 0;
    SDL_GetRenderOutputSize(platform.render, &w, &h);
    SDL_SetRenderDrawColor(platform.render, 0, 0, 0, 255);
    SDL_RenderClear(platform.render);
    present_picture(w, h, true);
    Shot shot;
    SDL_Surface* read = SDL_RenderReadPixels(platform.render, nullptr);
    SDL_Surface* argb = read ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (argb) {
        shot.w = argb->w;
        shot.h = argb->h;
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                size_t(y) * argb->pitch);
            for (int x = 0; x < argb->w; ++x) shot.px.push_back(row[x] & 0xFFFFFF);
        }
    }
    SDL_DestroySurface(argb);
    SDL_DestroySurface(read);
    SDL_RenderPresent(platform.render);
    return shot;
}

void fill_frame(uint32_t colour) {
    for (uint32_t& p : vx.frame) p = 0xFF000000u | colour;
}

// Eight colour bars with a 1-pixel checkerboard in the lower half, a
// white box and a dark ramp: sharp edges, flat areas and fine detail.
void test_card() {
    static constexpr uint32_t BARS[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                         0xFF00FF, 0xFF0000, 0x0000FF, 0x202020};
    for (int y = 0; y < VX_SCREEN_H; ++y)
        for (int x = 0; x < VX_SCREEN_W; ++x) {
            uint32_t c = BARS[x / 40];
            if (y >= 112 && ((x ^ y) & 1)) c = 0x000000;
            if (y >= 190) c = uint32_t(x * 255 / 319) * 0x010101u;
            if (x >= 140 && x < 180 && y >= 40 && y < 80) c = 0xFFFFFF;
            vx.frame[y * VX_SCREEN_W + x] = 0xFF000000u | c;
        }
}

void look(int aspect, int filter, bool integer_scale, bool scanlines, int crt, bool curve) {
    config_defaults(cfg);
    cfg.aspect = aspect;
    cfg.filter = filter;
    cfg.integer_scale = integer_scale;
    cfg.scanlines = scanlines;
    cfg.crt = crt;
    cfg.crt_curve = curve;
}

struct Box {
    int x0, y0, x1, y1;  // inclusive
};

// The smallest box around every pixel that is not black.
Box lit_box(const Shot& s) {
    Box b{s.w, s.h, -1, -1};
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y)) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}

TEST(Present, PictureRectangleForEachAspectAndScaling) {
    struct Case {
        int w, h, aspect, filter;
        bool integer;
        SDL_FRect want;
    } cases[] = {
        {1920, 1080, 0, 0, false, {240, 0, 1440, 1080}},
        {1920, 1080, 0, 0, true, {363, 92, 1195, 896}},
        {1920, 1080, 1, 1, false, {189, 0, 1542.857f, 1080}},
        {1920, 1080, 1, 2, false, {320, 92, 1280, 896}},  // pixel filter: whole multiples by itself
        {1920, 1080, 0, 2, false, {240, 0, 1440, 1080}},  // but not at 4:3
        {800, 1000, 0, 0, false, {0, 200, 800, 600}},     // a tall window: full width
        {320, 230, 1, 0, true, {0, 3, 320, 224}},
        {330, 200, 0, 0, true, {32, 0, 266.667f, 200}},   // under 224 rows the fitted size stays
    };
    for (const Case& c : cases) {
        const SDL_FRect r = picture_rect(c.w, c.h, c.aspect, c.filter, c.integer);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " aspect " + std::to_string(c.aspect));
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_NEAR(r.w, c.want.w, 0.001);
        EXPECT_NEAR(r.h, c.want.h, 0.001);
    }
}

// In the window itself: a white picture lights exactly its rectangle, for
// every filter and at a few window sizes.
TEST(Present, TheDrawnPictureFillsItsRectangleExactly) {
    struct Case {
        int w, h, aspect;
        bool integer;
        Box want;
    } cases[] = {
        {960, 720, 0, false, {0, 0, 959, 719}},
        {1000, 700, 0, true, {52, 14, 947, 685}},   // 896 x 672, 3 x 224
        {700, 500, 1, false, {0, 5, 699, 494}},     // 700 x 490
        {700, 500, 1, true, {30, 26, 669, 473}},    // 640 x 448
    };
    fill_frame(0xFFFFFF);
    for (const Case& c : cases) {
        Screen screen(c.w, c.h);
        ASSERT_TRUE(screen.ok()) << SDL_GetError();
        for (int filter = 0; filter < 3; ++filter) {
            look(c.aspect, filter, c.integer, false, 0, false);
            if (filter == 2 && c.aspect == 1 && !c.integer) continue;  // whole multiples by itself
            const Box b = lit_box(draw_frame());
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " filter " + std::to_string(filter));
            EXPECT_EQ(b.x0, c.want.x0);
            EXPECT_EQ(b.y0, c.want.y0);
            EXPECT_EQ(b.x1, c.want.x1);
            EXPECT_EQ(b.y1, c.want.y1);
        }
    }
}

std::set<uint32_t> colours(const Shot& s) { return {s.px.begin(), s.px.end()}; }

// At a whole multiple the sharp and pixel filters show only the board's own
// colours; the smooth filter blends neighbours into new ones.
TEST(Present, SharpAndPixelKeepTheBoardsColoursSmoothBlends) {
    test_card();
    std::set<uint32_t> board;
    for (uint32_t p : vx.frame) board.insert(p & 0xFFFFFF);
    board.insert(0);  // the window around the picture
    Screen screen(960, 672);
    ASSERT_TRUE(screen.ok()) << SDL_GetError();
    for (int filter = 0; filter < 3; ++filter) {
        look(1, filter, false, false, 0, false);
        size_t foreign = 0;
        for (uint32_t c : colours(draw_frame())) foreign += !board.count(c);
        if (filter == 1)
            EXPECT_GT(foreign, 50u) << "smooth blends";
        else
            EXPECT_EQ(foreign, 0u) << "filter " << filter;
    }
    // Between whole multiples the sharp filter blends only along the
    // board's pixel edges, far less than the smooth one.
    Screen odd(1000, 700);
    ASSERT_TRUE(odd.ok());
    size_t blended[2] = {};
    for (int filter = 0; filter < 2; ++filter) {
        look(1, filter, false, false, 0, false);
        for (uint32_t c : draw_frame().px) blended[filter] += !board.count(c);
    }
    EXPECT_LT(blended[0] * 2, blended[1]);
}

double mean_difference(const Shot& a, const Shot& b, int& worst) {
    double sum = 0;
    worst = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(int(a.px[i] >> shift & 0xFF) - int(b.px[i] >> shift & 0xFF));
            sum += d;
            worst = std::max(worst, d);
        }
    return sum / (a.px.size() * 3.0);
}

Shot read_golden(const std::string& path) {
    Shot s;
    int n = 0;
    uint8_t* data = stbi_load(path.c_str(), &s.w, &s.h, &n, 3);
    if (!data) return s;
    for (int i = 0; i < s.w * s.h; ++i)
        s.px.push_back(uint32_t(data[i * 3]) << 16 | uint32_t(data[i * 3 + 1]) << 8 | data[i * 3 + 2]);
    stbi_image_free(data);
    return s;
}

// Scanlines and the three CRT styles on the test card at 640 x 448 (game
// lines two rows tall: the mask shows, the CRT's own scanlines at a quarter
// of their strength), and curved at 4:3.
TEST(Present, LooksMatchTheirGoldenImages) {
    struct Case {
        const char* name;
        int w, h, aspect, filter;
        bool scanlines;
        int crt;
        bool curve;
    } cases[] = {
        {"scanlines", 640, 448, 1, 1, true, 0, false},
        {"arcade", 640, 448, 1, 0, false, 1, false},
        {"tv", 640, 448, 1, 0, false, 2, false},
        {"soft", 640, 448, 1, 0, false, 3, false},
        {"arcade_curved_43", 597, 448, 0, 0, false, 1, true},
        {"tv_curved_43", 597, 448, 0, 0, false, 2, true},
    };
    test_card();
    const bool update = std::getenv("TARN_UPDATE_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(c.w, c.h);
        ASSERT_TRUE(screen.ok()) << SDL_GetError();
        look(c.aspect, c.filter, false, c.scanlines, c.crt, c.curve);
        draw_frame();  // the textures are made on the first frame
        const Shot shot = draw_frame();
        const std::string path = GOLDEN + "present_" + c.name + ".png";
        if (update) {
            std::vector<uint32_t> argb(shot.px.size());
            for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | shot.px[i];
            ASSERT_EQ(png_write_argb(path.c_str(), argb.data(), shot.w, shot.h, shot.w * 4), 0);
            continue;
        }
        const Shot golden = read_golden(path);
        ASSERT_EQ(golden.w, shot.w) << path;
        ASSERT_EQ(golden.h, shot.h);
        int worst = 0;
        const double mean = mean_difference(shot, golden, worst);
        // Room for the renderer's rounding, none for a different look.
        EXPECT_LT(mean, 1.0);
        EXPECT_LT(worst, 48);
    }
}

// The window's pixels after `draw` ran on a cleared black window.
template <typename Draw>
Shot draw_with(Draw draw) {
    SDL_SetRenderDrawColor(platform.render, 0, 0, 0, 255);
    SDL_RenderClear(platform.render);
    draw();
    Shot shot;
    SDL_Surface* read = SDL_RenderReadPixels(platform.render, nullptr);
    SDL_Surface* argb = read ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (argb) {
        shot.w = argb->w;
        shot.h = argb->h;
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                shot.px.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                    size_t(y) * argb->pitch)[x] &
                                  0xFFFFFF);
    }
    SDL_DestroySurface(argb);
    SDL_DestroySurface(read);
    SDL_RenderPresent(platform.render);
    return shot;
}

// Without a GPU the processor makes the CRT picture: the same pixels as the
// renderer's own draw calls, up to their rounding, for every style, flat and
// curved, at whole and uneven scales (the pattern, the vignette, the glow's
// steps and the tube's triangles all line up).
TEST(Present, ProcessorCrtMatchesTheDrawCalls) {
    test_card();
    struct Case {
        int w, h, aspect;
    } cases[] = {{960, 672, 0}, {640, 448, 1}, {597, 448, 0}, {1000, 700, 1}, {700, 500, 0}, {330, 240, 0}};
    for (const Case& c : cases) {
        Screen screen(c.w, c.h);
        ASSERT_TRUE(screen.ok()) << SDL_GetError();
        ASSERT_TRUE(crt_cpu_wanted(platform.render));
        SDL_UpdateTexture(platform.tex, nullptr, vx.frame, VX_SCREEN_W * 4);
        const SDL_FRect rect = picture_rect(c.w, c.h, c.aspect, 0, false);
        const int k = std::clamp(int(std::ceil(std::max(rect.w / 320.0, rect.h / 224.0))), 1, 24);
        // The enlarged picture the draw calls start from.
        SDL_Texture* big = SDL_CreateTexture(platform.render, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320 * k,
                                             224 * k);
        ASSERT_NE(big, nullptr);
        SDL_SetTextureScaleMode(big, SDL_SCALEMODE_LINEAR);
        SDL_SetTextureScaleMode(platform.tex, SDL_SCALEMODE_NEAREST);
        SDL_SetTextureBlendMode(platform.tex, SDL_BLENDMODE_NONE);
        SDL_SetRenderTarget(platform.render, big);
        SDL_RenderTexture(platform.render, platform.tex, nullptr, nullptr);
        SDL_SetRenderTarget(platform.render, nullptr);
        for (int style = 1; style <= 3; ++style)
            for (bool curve : {false, true}) {
                SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " style " + std::to_string(style) +
                             (curve ? " curved" : " flat"));
                const Shot calls = draw_with([&] { crt_draw(platform.render, big, rect, style, curve); });
                bool drawn = false;
                const Shot cpu = draw_with([&] { drawn = crt_cpu_draw(platform.render, vx.frame, k, rect, style, curve); });
                ASSERT_TRUE(drawn);
                ASSERT_EQ(cpu.px.size(), calls.px.size());
                int worst = 0;
                size_t off = 0;
                for (size_t i = 0; i < cpu.px.size(); ++i) {
                    int d = 0;
                    for (int shift = 0; shift < 24; shift += 8)
                        d = std::max(d, std::abs(int(cpu.px[i] >> shift & 0xFF) - int(calls.px[i] >> shift & 0xFF)));
                    worst = std::max(worst, d);
                    off += d > 0;
                }
                EXPECT_LE(worst, 1);
                EXPECT_LT(off * 100, cpu.px.size()) << "pixels that differ by one: " << off;
            }
        SDL_DestroyTexture(big);
    }
}

// Three slow pictures in a row mark the CRT as too slow; a lone slow one
// (a new window size, a hiccup) does not, and thirty quick ones clear it.
TEST(Present, CrtTooSlowAfterThreeSlowFramesInARow) {
    const uint64_t slow = PICTURE_BUDGET_NS + 1, quick = PICTURE_BUDGET_NS;
    struct Case {
        std::vector<std::pair<int, uint64_t>> runs;  // count, duration
        bool too_slow;
    } cases[] = {
        {{{1, slow}, {1, quick}, {1, slow}, {1, quick}, {1, slow}}, false},
        {{{2, slow}, {1, quick}, {2, slow}}, false},
        {{{3, slow}}, true},
        {{{3, slow}, {29, quick}}, true},
        {{{3, slow}, {29, quick}, {1, slow}, {29, quick}}, true},
        {{{3, slow}, {30, quick}}, false},
    };
    for (const Case& c : cases) {
        PictureTiming t;
        std::string label;
        for (const auto& [count, ns] : c.runs) {
            for (int i = 0; i < count; ++i) picture_timing_add(t, ns);
            label += std::to_string(count) + (ns == slow ? " slow " : " quick ");
        }
        EXPECT_EQ(t.too_slow, c.too_slow) << label;
    }
}

// The plain scanlines darken the lower part of every game line, and only
// once the picture has at least two rows per line.
TEST(Present, ScanlinesNeedTwoRowsPerLine) {
    fill_frame(0xFFFFFF);
    struct Case {
        int w, h;
        bool dark_rows;
    } cases[] = {{640, 448, true}, {960, 672, true}, {600, 420, false}};
    for (const Case& c : cases) {
        Screen screen(c.w, c.h);
        ASSERT_TRUE(screen.ok());
        look(1, 1, false, true, 0, false);
        const Shot s = draw_frame();
        const Box b = lit_box(s);
        int dark = 0;
        for (int y = b.y0; y <= b.y1; ++y) dark += s.at((b.x0 + b.x1) / 2, y) != 0xFFFFFF;
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        if (c.dark_rows) {
            const int pitch = (b.y1 - b.y0 + 1) / 224;
            // The darkened part of each line: 45 % of it, whole rows.
            EXPECT_GE(dark, 224 * (pitch / 2));
            EXPECT_LE(dark, 224 * ((pitch + 1) / 2));
            EXPECT_EQ(s.at(b.x0 + 3, b.y0), 0xFFFFFFu) << "each line starts bright";
        } else {
            EXPECT_EQ(dark, 0);
        }
    }
}

// With curvature the tube's edges bow in: the picture's corners stay black
// for every style, where the flat image reaches them.
TEST(Present, CurvatureKeepsTheCornersBlack) {
    fill_frame(0xFFFFFF);
    Screen screen(896, 672);
    ASSERT_TRUE(screen.ok());
    for (int crt = 1; crt <= 3; ++crt) {
        for (bool curve : {false, true}) {
            look(0, 0, false, false, crt, curve);
            const Shot s = draw_frame();
            const int corners[4][2] = {{0, 0}, {s.w - 1, 0}, {0, s.h - 1}, {s.w - 1, s.h - 1}};
            SCOPED_TRACE("crt " + std::to_string(crt) + (curve ? " curved" : " flat"));
            for (const auto& xy : corners) {
                if (curve) {
                    EXPECT_EQ(s.at(xy[0], xy[1]), 0u);
                } else {
                    EXPECT_NE(s.at(xy[0], xy[1]), 0u);
                }
            }
            // The middle of each edge bows in least, the corners most.
            if (curve) {
                EXPECT_NE(s.at(s.w / 2, 1), 0u);
            }
        }
    }
}

// The CRT's own scanlines fade in as game lines grow from 1.5 to 3.5 rows.
TEST(Present, CrtScanlineProfile) {
    for (int style = 1; style <= 3; ++style) {
        for (int row = 0; row < 8; ++row) EXPECT_EQ(crt_line_value(style, 1.4, row), 255) << "absent below 1.5";
        const double pitch = 4.0;
        const int centre = crt_line_value(style, pitch, 1), gap = crt_line_value(style, pitch, 3);
        EXPECT_GT(centre, gap) << "line centres stay brighter than the gaps";
        // Full strength from 3.5 rows on: the gap's darkening is the
        // style's strength, never more.
        EXPECT_GE(gap, int(255 * (1 - STYLES[style].line_strength)));
        EXPECT_LT(crt_line_value(style, 2.5, 0), 255);
        EXPECT_GT(crt_line_value(style, 2.5, 0), crt_line_value(style, 8.0, 0)) << "half strength at 2.5";
    }
    EXPECT_EQ(crt_vignette_alpha(32, 32), 0) << "no darkening in the middle";
    EXPECT_GT(crt_vignette_alpha(0, 0), 200) << "dark in the corners";
}

}  // namespace

#include "frontend/crt_cpu.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "frontend/crt.h"

namespace {

constexpr int PW = VX_SCREEN_W, PH = VX_SCREEN_H;
// Above this many pixels a side the tables would not pay for themselves
// (and the curve's coordinates would not fit the texture they are read from).
constexpr int MAX_SIDE = 8192;
constexpr uint32_t UNCOVERED = 0xFFFFFFFFu;
constexpr uint32_t BLACK = 0xFF000000u;

// One axis of the software renderer's linear scaling from `from` to `to`
// pixels: for each destination pixel the two source pixels and the weight
// (0..128) of the second. Its sample positions are the renderer's: 16.16
// fixed point from the first pixel's centre, seven bits of weight, the
// edges held at the outermost pixel.
struct Axis {
    std::vector<int> a, b, f;
};

void linear_axis(int from, int to, Axis& axis) {
    axis.a.assign(size_t(to), 0);
    axis.b.assign(size_t(to), 0);
    axis.f.assign(size_t(to), 0);
    const int step = int((uint32_t(from) << 16) / uint32_t(to));
    const int64_t half = (int64_t(step) * 0x8000 + 0x8000) >> 16;
    int64_t fp = half - 0x8000;
    for (int i = 0; i < to; ++i, fp += step) {
        if (from == 1 || fp < 0) continue;  // the first pixel
        const int index = int(uint32_t(fp) >> 16);
        if (index > from - 2) {
            axis.a[i] = from - 2;
            axis.b[i] = from - 1;
            axis.f[i] = 128;
        } else {
            axis.a[i] = index;
            axis.b[i] = index + 1;
            axis.f[i] = int(uint32_t(fp >> 9) & 127);
        }
    }
}

// The renderer's nearest-neighbour enlargement from `from` to `to` pixels:
// the source pixel of each destination pixel.
void nearest_axis(int from, int to, std::vector<int>& source) {
    source.resize(size_t(to));
    const uint64_t step = (uint64_t(from) << 16) / uint64_t(to);
    uint64_t pos = step / 2;
    for (int i = 0; i < to; ++i, pos += step) source[i] = int(pos >> 16);
}

// The renderer's integer "multiply and divide by 255" (of two bytes; every
// step fits 16 bits, so the loops below run eight pixels at once).
inline uint32_t mul255(uint32_t a, uint32_t b) {
    uint32_t x = (a * b + 1) & 0xFFFF;
    x += x >> 8;
    return (x >> 8) & 0xFF;
}
inline uint16_t mul255_16(uint16_t a, uint16_t b) {
    uint16_t x = uint16_t(a * b + 1);
    x = uint16_t(x + (x >> 8));
    return uint16_t(x >> 8);
}

inline uint32_t channel(uint32_t pixel, int c) { return pixel >> (16 - 8 * c) & 0xFF; }

// Everything that depends only on the size, style and place of the picture.
struct Layout {
    SDL_Renderer* owner = nullptr;
    int wc = 0, hc = 0, k = 0, style = 0;
    bool curved = false;
    double pitch = 0;
    float at_x = 0, at_y = 0;

    Axis sx, sy;      // the picture, from the enlarged picture to the window (in board pixels)
    Axis gax, gay;    // glow: the enlarged picture to 160 x 112 (in board pixels)
    Axis gbx, gby;    // glow: 160 x 112 to 80 x 56
    Axis gux, guy;    // glow: 80 x 56 to the window
    std::vector<uint8_t> mask[3];  // the mask and scanline pattern per channel
    std::vector<uint8_t> keep;     // 255 less the vignette's darkening
    std::vector<uint32_t> source;  // curved: the flat pixel each window pixel shows, or UNCOVERED
    uint32_t picture_add = 0, glow_add = 0;
};

// What a frame computes, sized with the layout.
struct Work {
    std::vector<uint16_t> rows;  // each board row scaled across, 3 channels of wc, weights not yet divided
    std::vector<uint8_t> row8;   // the same rows divided, for window rows that fall on one board row
    uint32_t glow_a[CRT_GLOW_A_W * CRT_GLOW_A_H] = {};
    uint32_t glow_b[CRT_GLOW_B_W * CRT_GLOW_B_H] = {};
    std::vector<uint16_t> glow_rows;  // each glow row scaled across
    std::vector<uint32_t> flat;       // curved: the flat image
    std::vector<uint8_t> line;        // one window row of the picture and of the glow
};

Layout lay;
Work work;
SDL_Texture* out = nullptr;
int out_w = 0, out_h = 0;

// Where each pixel of the curved tube takes its colour: the renderer's own
// triangles draw a texture whose pixels hold their own index, exactly as the
// flat image is drawn over the mesh, and the result is read back.
bool map_curve(SDL_Renderer* r, const SDL_FRect& at, double curvature) {
    const int wc = lay.wc, hc = lay.hc;
    const int tw = int(at.x) + wc, th = int(at.y) + hc;
    std::vector<uint32_t> index(size_t(wc) * size_t(hc));
    for (size_t i = 0; i < index.size(); ++i) index[i] = uint32_t(i);
    SDL_Texture* coords = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, wc, hc);
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
    bool ok = coords && target;
    SDL_Surface* read = nullptr;
    if (ok) {
        SDL_UpdateTexture(coords, nullptr, index.data(), wc * 4);
        SDL_SetTextureBlendMode(coords, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(coords, SDL_SCALEMODE_LINEAR);
        SDL_Texture* previous = SDL_GetRenderTarget(r);
        Uint8 red = 0, green = 0, blue = 0, alpha = 0;
        SDL_GetRenderDrawColor(r, &red, &green, &blue, &alpha);
        SDL_SetRenderTarget(r, target);
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);  // every pixel UNCOVERED
        SDL_RenderClear(r);
        crt_draw_curved(r, coords, at, curvature);
        const SDL_Rect area{int(at.x), int(at.y), wc, hc};
        read = SDL_RenderReadPixels(r, &area);
        SDL_SetRenderTarget(r, previous);
        SDL_SetRenderDrawColor(r, red, green, blue, alpha);
        ok = read && read->format == SDL_PIXELFORMAT_ARGB8888 && read->w == wc && read->h == hc;
    }
    if (ok) {
        lay.source.resize(size_t(wc) * size_t(hc));
        for (int y = 0; y < hc; ++y)
            std::memcpy(&lay.source[size_t(y) * wc], static_cast<const uint8_t*>(read->pixels) + size_t(y) * read->pitch,
                        size_t(wc) * 4);
    }
    SDL_DestroySurface(read);
    if (coords) SDL_DestroyTexture(coords);
    if (target) SDL_DestroyTexture(target);
    return ok;
}

bool make_layout(SDL_Renderer* r, int wc, int hc, int k, int style, bool curved, double pitch, const SDL_FRect& at) {
    if (lay.owner == r && lay.wc == wc && lay.hc == hc && lay.k == k && lay.style == style && lay.curved == curved &&
        lay.pitch == pitch && (!curved || (lay.at_x == at.x && lay.at_y == at.y)))
        return true;
    lay.owner = nullptr;  // incomplete until the end
    lay.wc = wc, lay.hc = hc, lay.k = k, lay.style = style, lay.curved = curved, lay.pitch = pitch;
    lay.at_x = at.x, lay.at_y = at.y;
    const CrtStyle& s = STYLES[style];

    // The enlarged picture is the board's picture k times over; its pixels
    // are looked up in the board's.
    std::vector<int> board_x, board_y;
    nearest_axis(PW, PW * k, board_x);
    nearest_axis(PH, PH * k, board_y);
    auto to_board = [](Axis& axis, const std::vector<int>& board) {
        for (size_t i = 0; i < axis.a.size(); ++i) axis.a[i] = board[axis.a[i]], axis.b[i] = board[axis.b[i]];
    };
    linear_axis(PW * k, wc, lay.sx);
    linear_axis(PH * k, hc, lay.sy);
    to_board(lay.sx, board_x);
    to_board(lay.sy, board_y);
    linear_axis(PW * k, CRT_GLOW_A_W, lay.gax);
    linear_axis(PH * k, CRT_GLOW_A_H, lay.gay);
    to_board(lay.gax, board_x);
    to_board(lay.gay, board_y);
    linear_axis(CRT_GLOW_A_W, CRT_GLOW_B_W, lay.gbx);
    linear_axis(CRT_GLOW_A_H, CRT_GLOW_B_H, lay.gby);
    linear_axis(CRT_GLOW_B_W, wc, lay.gux);
    linear_axis(CRT_GLOW_B_H, hc, lay.guy);

    // The pattern that multiplies the picture: the phosphor mask with the
    // scanlines once a game line is two rows tall, else the scanlines alone.
    const size_t n = size_t(wc) * size_t(hc);
    const bool masked = s.mask != CRT_MASK_NONE && pitch >= 2;
    for (auto& plane : lay.mask) plane.resize(n);
    for (int y = 0; y < hc; ++y) {
        const uint8_t grey = crt_line_value(style, pitch, y);
        for (int x = 0; x < wc; ++x) {
            const size_t i = size_t(y) * wc + x;
            const uint32_t p = masked ? crt_pattern_pixel(style, pitch, x, y) : 0;
            for (int c = 0; c < 3; ++c) lay.mask[c][i] = masked ? uint8_t(channel(p, c)) : grey;
        }
    }

    // The vignette's alpha scaled to the window, then its strength.
    Axis vx, vy;
    linear_axis(CRT_VIGNETTE, wc, vx);
    linear_axis(CRT_VIGNETTE, hc, vy);
    const uint32_t strength = uint32_t(std::trunc(s.vignette * 255.0));
    lay.keep.resize(n);
    for (int y = 0; y < hc; ++y)
        for (int x = 0; x < wc; ++x) {
            const uint32_t a00 = crt_vignette_alpha(vy.a[y], vx.a[x]), a01 = crt_vignette_alpha(vy.a[y], vx.b[x]);
            const uint32_t a10 = crt_vignette_alpha(vy.b[y], vx.a[x]), a11 = crt_vignette_alpha(vy.b[y], vx.b[x]);
            const uint32_t fx = uint32_t(vx.f[x]), fy = uint32_t(vy.f[y]);
            const uint32_t alpha = ((a00 * (128 - fx) + a01 * fx) * (128 - fy) + (a10 * (128 - fx) + a11 * fx) * fy) >> 14;
            lay.keep[size_t(y) * wc + x] = uint8_t(255 - mul255(alpha, strength));
        }
    lay.picture_add = uint32_t(std::trunc(std::clamp(s.picture, 0.0, 1.0) * 255.0));
    lay.glow_add = uint32_t(std::trunc(std::clamp(s.glow, 0.0, 1.0) * 255.0));

    work.rows.resize(size_t(PH) * 3 * wc);
    work.row8.resize(size_t(PH) * 3 * wc);
    work.glow_rows.resize(size_t(CRT_GLOW_B_H) * 3 * wc);
    work.line.resize(size_t(9) * wc);
    if (curved) {
        work.flat.resize(n);
        if (!map_curve(r, at, s.curvature)) return false;
    } else {
        lay.source.clear();
        work.flat.clear();
    }
    lay.owner = r;
    return true;
}

// One pixel of the renderer's bilinear scaling from four source pixels.
inline uint32_t bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
    uint32_t result = BLACK;
    for (int c = 0; c < 3; ++c) {
        const uint32_t v = ((channel(p00, c) * (128 - fx) + channel(p01, c) * fx) * (128 - fy) +
                            (channel(p10, c) * (128 - fx) + channel(p11, c) * fx) * fy) >> 14;
        result |= v << (16 - 8 * c);
    }
    return result;
}

void make_glow(const uint32_t* picture) {
    for (int y = 0; y < CRT_GLOW_A_H; ++y) {
        const uint32_t* r0 = picture + size_t(lay.gay.a[y]) * PW;
        const uint32_t* r1 = picture + size_t(lay.gay.b[y]) * PW;
        for (int x = 0; x < CRT_GLOW_A_W; ++x) {
            const int a = lay.gax.a[x], b = lay.gax.b[x];
            work.glow_a[y * CRT_GLOW_A_W + x] =
                bilinear(r0[a], r0[b], r1[a], r1[b], uint32_t(lay.gax.f[x]), uint32_t(lay.gay.f[y]));
        }
    }
    for (int y = 0; y < CRT_GLOW_B_H; ++y) {
        const uint32_t* r0 = work.glow_a + lay.gby.a[y] * CRT_GLOW_A_W;
        const uint32_t* r1 = work.glow_a + lay.gby.b[y] * CRT_GLOW_A_W;
        for (int x = 0; x < CRT_GLOW_B_W; ++x) {
            const int a = lay.gbx.a[x], b = lay.gbx.b[x];
            work.glow_b[y * CRT_GLOW_B_W + x] =
                bilinear(r0[a], r0[b], r1[a], r1[b], uint32_t(lay.gbx.f[x]), uint32_t(lay.gby.f[y]));
        }
    }
    // Across first: the weights' products stay exact until the final
    // division, as in the renderer.
    const int wc = lay.wc;
    for (int y = 0; y < CRT_GLOW_B_H; ++y) {
        const uint32_t* row = work.glow_b + y * CRT_GLOW_B_W;
        uint16_t* dst = &work.glow_rows[size_t(y) * 3 * wc];
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < wc; ++x) {
                const uint32_t f = uint32_t(lay.gux.f[x]);
                dst[c * wc + x] = uint16_t(channel(row[lay.gux.a[x]], c) * (128 - f) + channel(row[lay.gux.b[x]], c) * f);
            }
    }
}

void scale_rows(const uint32_t* picture) {
    const int wc = lay.wc;
    for (int y = 0; y < PH; ++y) {
        const uint32_t* row = picture + size_t(y) * PW;
        uint16_t* dst = &work.rows[size_t(y) * 3 * wc];
        uint8_t* dst8 = &work.row8[size_t(y) * 3 * wc];
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < wc; ++x) {
                const uint32_t f = uint32_t(lay.sx.f[x]);
                const uint32_t v = channel(row[lay.sx.a[x]], c) * (128 - f) + channel(row[lay.sx.b[x]], c) * f;
                dst[c * wc + x] = uint16_t(v);
                dst8[c * wc + x] = uint8_t(v >> 7);
            }
    }
}

// Window row y of the flat image: the picture multiplied by the pattern, the
// picture and the glow added, the vignette over it.
void compose_row(int y, uint32_t* dst) {
    const int wc = lay.wc;
    uint8_t* picture = work.line.data();  // 3 x wc
    uint8_t* glow = picture + 3 * wc;      // 3 x wc
    const int fy = lay.sy.f[y];
    if (fy == 0) {
        std::memcpy(picture, &work.row8[size_t(lay.sy.a[y]) * 3 * wc], size_t(3) * wc);
    } else {
        const uint16_t* r0 = &work.rows[size_t(lay.sy.a[y]) * 3 * wc];
        const uint16_t* r1 = &work.rows[size_t(lay.sy.b[y]) * 3 * wc];
        const uint32_t w0 = uint32_t(128 - fy), w1 = uint32_t(fy);
        for (int i = 0; i < 3 * wc; ++i) picture[i] = uint8_t((r0[i] * w0 + r1[i] * w1) >> 14);
    }
    {
        const uint16_t* r0 = &work.glow_rows[size_t(lay.guy.a[y]) * 3 * wc];
        const uint16_t* r1 = &work.glow_rows[size_t(lay.guy.b[y]) * 3 * wc];
        const uint32_t w0 = uint32_t(128 - lay.guy.f[y]), w1 = uint32_t(lay.guy.f[y]);
        for (int i = 0; i < 3 * wc; ++i) glow[i] = uint8_t((r0[i] * w0 + r1[i] * w1) >> 14);
    }
    const size_t at = size_t(y) * wc;
    const uint8_t* keep = &lay.keep[at];
    const uint32_t pa = lay.picture_add, ga = lay.glow_add;
    uint8_t* result = glow + 3 * wc;  // 3 x wc, overwriting nothing still needed
    for (int c = 0; c < 3; ++c) {
        const uint8_t* mask = &lay.mask[c][at];
        const uint8_t* p = picture + c * wc;
        const uint8_t* g = glow + c * wc;
        uint8_t* d = result + c * wc;
        for (int x = 0; x < wc; ++x) {
            uint16_t v = mul255_16(mask[x], p[x]);
            v = std::min<uint16_t>(255, uint16_t(v + mul255_16(p[x], uint16_t(pa))));
            v = std::min<uint16_t>(255, uint16_t(v + mul255_16(g[x], uint16_t(ga))));
            d[x] = uint8_t(mul255_16(keep[x], v));
        }
    }
    const uint8_t* red = result;
    const uint8_t* green = result + wc;
    const uint8_t* blue = result + 2 * wc;
    for (int x = 0; x < wc; ++x) dst[x] = BLACK | uint32_t(red[x]) << 16 | uint32_t(green[x]) << 8 | blue[x];
}

}  // namespace

bool crt_cpu_wanted(SDL_Renderer* renderer) {
    const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
    return name && std::strcmp(name, SDL_SOFTWARE_RENDERER) == 0;
}

bool crt_cpu_draw(SDL_Renderer* r, const uint32_t* picture, int k, const SDL_FRect& rect, int style, bool curved) {
    if (!r || !picture || style < 1 || style >= CRT_STYLE_COUNT || k < 1) return false;
    const int wc = static_cast<int>(std::ceil(rect.w)), hc = static_cast<int>(std::ceil(rect.h));
    if (wc < 2 || hc < 2 || wc > MAX_SIDE || hc > MAX_SIDE || PW * k > MAX_SIDE || PH * k > MAX_SIDE) return false;
    const SDL_FRect at{std::floor(rect.x), std::floor(rect.y), float(wc), float(hc)};
    if (lay.owner && lay.owner != r) crt_cpu_destroy();
    if (!make_layout(r, wc, hc, k, style, curved, rect.h / 224.0, at)) return false;
    if (!out || out_w != wc || out_h != hc) {
        if (out) SDL_DestroyTexture(out);
        out = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, wc, hc);
        out_w = wc, out_h = hc;
        if (!out) return false;
        SDL_SetTextureBlendMode(out, SDL_BLENDMODE_NONE);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (!SDL_LockTexture(out, nullptr, &pixels, &pitch)) return false;

    scale_rows(picture);
    make_glow(picture);
    auto row_of = [&](int y) { return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * pitch); };
    if (!curved) {
        for (int y = 0; y < hc; ++y) compose_row(y, row_of(y));
    } else {
        for (int y = 0; y < hc; ++y) compose_row(y, &work.flat[size_t(y) * wc]);
        const uint32_t* source = lay.source.data();
        const uint32_t* flat = work.flat.data();
        const uint32_t n = uint32_t(wc) * uint32_t(hc);  // UNCOVERED is never below it
        for (int y = 0; y < hc; ++y) {
            uint32_t* dst = row_of(y);
            const uint32_t* from = source + size_t(y) * wc;
            for (int x = 0; x < wc; ++x) dst[x] = from[x] < n ? flat[from[x]] : BLACK;
        }
    }
    SDL_UnlockTexture(out);
    SDL_RenderTexture(r, out, nullptr, &at);
    return true;
}

void crt_cpu_destroy() {
    if (out) SDL_DestroyTexture(out);
    out = nullptr;
    out_w = out_h = 0;
    lay = Layout{};
}

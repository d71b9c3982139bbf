/*
 * Builds the CRT image with SDL's 2D renderer alone. crt_draw paints the source onto an offscreen
 * `screen` texture the size of the window rectangle, multiplies it by the scanline profile or the
 * tiled mask pattern, adds the picture and a twice-downscaled glow back, lays the vignette over
 * it, and then copies that texture into place or draws it through the curved mesh. Every texture
 * lives in a file-level static, rebuilt only when its size, style or line pitch changes, and all
 * belong to one renderer: another renderer makes crt_draw destroy them all first. crt_destroy also
 * frees the state of the CPU drawing path.
 */
#include "frontend/crt.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "frontend/crt_cpu.h"

namespace {

// Aperture grille: a red, a green and a blue column, the two unlit channels
// of each at 62 %.
constexpr uint32_t GRILLE[3] = {0xFFFF9E9E, 0xFF9EFF9E, 0xFF9E9EFF};

// Slot mask: staggered red-green-blue triads, unlit parts at 70 %.
constexpr uint32_t R = 0xFFFFB2B2, G = 0xFFB2FFB2, B = 0xFFB2B2FF, K = 0xFFB2B2B2;
// Four rows of six columns, read as (y % 4) * 6 + x % 6, so the triads of neighbouring rows are
// shifted by three columns.
constexpr uint32_t DOTS[4 * 6] = {
    K, K, K, R, G, B,  //
    R, G, B, R, G, B,  //
    R, G, B, K, K, K,  //
    R, G, B, R, G, B,  //
};

constexpr int VIGNETTE = CRT_VIGNETTE;
constexpr int GLOW_A_W = CRT_GLOW_A_W, GLOW_A_H = CRT_GLOW_A_H;
constexpr int GLOW_B_W = CRT_GLOW_B_W, GLOW_B_H = CRT_GLOW_B_H;

// The curved tube: a mesh of 32 x 24 cells.
constexpr int MESH_COLS = 32, MESH_ROWS = 24;
constexpr int MESH_VERTICES = (MESH_COLS + 1) * (MESH_ROWS + 1);
constexpr int MESH_INDICES = MESH_COLS * MESH_ROWS * 6;

SDL_Renderer* owner = nullptr;
SDL_Texture* lines = nullptr;
SDL_Texture* grille = nullptr;
SDL_Texture* dots = nullptr;
SDL_Texture* vignette = nullptr;
SDL_Texture* glow_a = nullptr;
SDL_Texture* glow_b = nullptr;
SDL_Texture* screen = nullptr;
// The scanline profile multiplied by the mask, tiled over the whole screen
// once per size and style: the software renderer tiles a 3 x 1 texture one
// copy at a time, far too slowly to do every frame.
SDL_Texture* pattern = nullptr;
// A style of -1 never matches a real style, so the first call always builds.
int pattern_w = 0, pattern_h = 0, pattern_style = -1;
double pattern_pitch = 0;
// Set before anything is created, so a creation that fails is not retried until crt_destroy;
// crt_draw checks each of these textures before use.
bool made_once = false;  // grille, dots, vignette and the glow textures

// Cache keys of `lines` and `screen`.
int lines_h = 0;
int lines_style = -1;
double lines_pitch = 0;
int screen_w = 0, screen_h = 0;

// Vertex positions are rewritten on every curved draw; the index table is filled only once.
SDL_Vertex mesh[MESH_VERTICES];
int mesh_index[MESH_INDICES];

SDL_Texture* make_static(SDL_Renderer* r, int w, int h, const uint32_t* pixels, SDL_ScaleMode scale,
                         SDL_BlendMode blend) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, pixels, w * 4);
    SDL_SetTextureScaleMode(t, scale);
    SDL_SetTextureBlendMode(t, blend);
    return t;
}

SDL_Texture* make_target(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (t) SDL_SetTextureScaleMode(t, SDL_SCALEMODE_LINEAR);
    return t;
}

void destroy(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

void make_once(SDL_Renderer* r) {
    if (made_once) return;
    made_once = true;
    const SDL_BlendMode multiply = SDL_BLENDMODE_MOD;
    grille = make_static(r, 3, 1, GRILLE, SDL_SCALEMODE_NEAREST, multiply);
    dots = make_static(r, 6, 4, DOTS, SDL_SCALEMODE_NEAREST, multiply);
    // Static, to keep 16 KiB off the stack; only alpha is set and the colour is black, so blending
    // darkens towards the edges.
    static uint32_t shade[VIGNETTE * VIGNETTE];
    for (int i = 0; i < VIGNETTE; ++i)
        for (int j = 0; j < VIGNETTE; ++j) shade[i * VIGNETTE + j] = uint32_t(crt_vignette_alpha(i, j)) << 24;
    vignette = make_static(r, VIGNETTE, VIGNETTE, shade, SDL_SCALEMODE_LINEAR, SDL_BLENDMODE_BLEND);
    glow_a = make_target(r, GLOW_A_W, GLOW_A_H);
    glow_b = make_target(r, GLOW_B_W, GLOW_B_H);
}

// The scanline profile, one grey per output row; made again when the
// picture's height, the style or the line pitch changes.
void make_lines(SDL_Renderer* r, int height, int style, double pitch) {
    // The pitch is compared exactly, so any change in the picture's height rebuilds the profile.
    if (lines && lines_h == height && lines_style == style && lines_pitch == pitch) return;
    destroy(lines);
    lines_h = height;
    lines_style = style;
    lines_pitch = pitch;
    auto* column = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(height)));
    // `lines` stays null after a failed allocation, so the check at the top fails and the next
    // call tries again.
    if (!column) return;
    for (int j = 0; j < height; ++j) {
        const uint32_t v = crt_line_value(style, pitch, j);
        column[j] = 0xFF000000u | v << 16 | v << 8 | v;
    }
    // The profile is opaque, so modulating equals multiplying (and the
    // software renderer does it faster).
    lines = make_static(r, 1, height, column, SDL_SCALEMODE_NEAREST, SDL_BLENDMODE_MOD);
    std::free(column);
}

void make_pattern(SDL_Renderer* r, int w, int h, int style, double pitch) {
    // As with the profile, a failed build leaves `pattern` null and is tried again on the next
    // call.
    if (pattern && pattern_w == w && pattern_h == h && pattern_style == style && pattern_pitch == pitch) return;
    destroy(pattern);
    pattern_w = w;
    pattern_h = h;
    pattern_style = style;
    pattern_pitch = pitch;
    auto* pixels = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(w) * size_t(h)));
    if (!pixels) return;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixels + size_t(y) * w;
        for (int x = 0; x < w; ++x) row[x] = crt_pattern_pixel(style, pitch, x, y);
    }
    pattern = make_static(r, w, h, pixels, SDL_SCALEMODE_NEAREST, SDL_BLENDMODE_MOD);
    std::free(pixels);
}

void make_screen(SDL_Renderer* r, int w, int h) {
    if (screen && screen_w == w && screen_h == h) return;
    destroy(screen);
    screen_w = w;
    screen_h = h;
    screen = make_target(r, w, h);
    // No blending: copying the finished screen replaces what is under it.
    if (screen) SDL_SetTextureBlendMode(screen, SDL_BLENDMODE_NONE);
}

// Copies `from` over the whole of `to`, with linear filtering.
void downscale(SDL_Renderer* r, SDL_Texture* from, SDL_Texture* to) {
    // Leaves `to` as the render target; crt_draw puts the previous target back afterwards.
    SDL_SetRenderTarget(r, to);
    SDL_RenderTexture(r, from, nullptr, nullptr);
}

}  // namespace

void crt_draw_curved(SDL_Renderer* r, SDL_Texture* texture, const SDL_FRect& at, double c) {
    const double cx = at.x + at.w / 2.0, cy = at.y + at.h / 2.0;
    for (int i = 0; i <= MESH_ROWS; ++i) {
        // a and b run from -1 at the left and top edges to 1 at the right and bottom.
        const double v = double(i) / MESH_ROWS, b = 2 * v - 1;
        for (int j = 0; j <= MESH_COLS; ++j) {
            const double u = double(j) / MESH_COLS, a = 2 * u - 1;
            SDL_Vertex& vert = mesh[i * (MESH_COLS + 1) + j];
            // Each row is narrowed by (1 - c b²) and each column shortened by (1 - c a²), so the
            // centre lines stay straight while the edges bow in; with c = 0.05 a corner moves in
            // by 5 % of the half width and half height.
            vert.position.x = float(cx + a * (1 - c * b * b) * at.w / 2.0);
            vert.position.y = float(cy + b * (1 - c * a * a) * at.h / 2.0);
            vert.color = SDL_FColor{1, 1, 1, 1};
            vert.tex_coord = SDL_FPoint{float(u), float(v)};
        }
    }
    // The table starts zeroed, and its last entry is nonzero once filled, so this runs on the
    // first call only.
    if (mesh_index[MESH_INDICES - 1] == 0) {
        int* out = mesh_index;
        for (int i = 0; i < MESH_ROWS; ++i)
            for (int j = 0; j < MESH_COLS; ++j) {
                const int q = i * (MESH_COLS + 1) + j;
                // Two triangles per cell: top-left, top-right, bottom-right, then top-left,
                // bottom-right, bottom-left; q + MESH_COLS + 1 is the vertex under q.
                const int cell[6] = {q, q + 1, q + MESH_COLS + 2, q, q + MESH_COLS + 2, q + MESH_COLS + 1};
                out = std::copy(std::begin(cell), std::end(cell), out);
            }
    }
    SDL_RenderGeometry(r, texture, mesh, MESH_VERTICES, mesh_index, MESH_INDICES);
}

uint8_t crt_line_value(int style, double pitch, int row) {
    // Style 0, an unknown style or a pitch of zero gives plain white, which leaves the picture as
    // it is.
    if (style < 1 || style >= CRT_STYLE_COUNT || pitch <= 0) return 255;
    const CrtStyle& s = STYLES[style];
    // The effect fades in as the game's lines grow from 1.5 to 3.5 rows.
    const double t = std::clamp((pitch - 1.5) / 2.0, 0.0, 1.0);
    // f is the row centre's distance from its game line's centre, from -0.5 to 0.5. For arcade at
    // pitch 3.5 (t = 1), row 3 sits at f = -0.5: e = exp(-0.25 / 0.18), about 0.249, so v = 255 ×
    // (1 - 0.62 × 0.751), rounded to 136; a row at a line's centre stays 255.
    const double pos = (row + 0.5) / pitch;
    const double f = pos - std::floor(pos) - 0.5;
    const double e = std::exp(-f * f / (2 * s.line_sigma * s.line_sigma));
    const double v = std::trunc(255.0 * (1.0 - t * s.line_strength * (1.0 - e)) + 0.5);
    return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
}

uint32_t crt_pattern_pixel(int style, double pitch, int x, int y) {
    const uint32_t line = crt_line_value(style, pitch, y);
    // Any mask other than the grille takes the dot table.
    const uint32_t m = STYLES[style].mask == CRT_MASK_GRILLE ? GRILLE[x % 3] : DOTS[(y % 4) * 6 + x % 6];
    // Adding 127 before dividing by 255 rounds to the nearest level.
    const uint32_t red = ((m >> 16 & 0xFF) * line + 127) / 255;
    const uint32_t green = ((m >> 8 & 0xFF) * line + 127) / 255;
    const uint32_t blue = ((m & 0xFF) * line + 127) / 255;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

uint8_t crt_vignette_alpha(int i, int j) {
    const double y = (i + 0.5) / VIGNETTE * 2 - 1, x = (j + 0.5) / VIGNETTE * 2 - 1;
    // x counts only 0.8 of its square, so the darkening begins farther out across than down. It is
    // zero within a distance of 0.55 and full at 1.4; the corner texel (63, 63) gets alpha 209.
    const double g = (std::sqrt(y * y + x * x * 0.8) - 0.55) / 0.85;
    if (g < 0) return 0;
    const double m = std::min(g, 1.0);
    return static_cast<uint8_t>(std::trunc(m * m * 255.0));
}

void crt_add_texture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* rect, double amount) {
    if (!texture) return;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Uint8 r = 255, g = 255, b = 255;
    // The texture's blend mode and colour modulation are saved so they can be put back; if the
    // queries fail, the defaults set above are restored instead.
    SDL_GetTextureBlendMode(texture, &blend);
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    // An amount of 0.3 gives 76; additive blending with this modulation adds that fraction of the
    // texture to the target.
    const auto m = static_cast<Uint8>(std::trunc(std::clamp(amount, 0.0, 1.0) * 255.0));
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
    SDL_SetTextureColorMod(texture, m, m, m);
    SDL_RenderTexture(renderer, texture, nullptr, rect);
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureColorMod(texture, r, g, b);
}

void crt_draw(SDL_Renderer* r, SDL_Texture* source, const SDL_FRect& rect, int style, bool curved) {
    if (!r || !source || style < 1 || style >= CRT_STYLE_COUNT) return;
    if (owner != r) {
        crt_destroy();
        owner = r;
    }
    const CrtStyle& s = STYLES[style];
    // Rounded up, so the screen covers a fractional rectangle; a rectangle less than one pixel in
    // either size draws nothing.
    const int wc = static_cast<int>(std::ceil(rect.w)), hc = static_cast<int>(std::ceil(rect.h));
    if (wc <= 0 || hc <= 0) return;
    // Output rows per game line, for 224 game lines: a height of 672 gives a pitch of 3.
    const double pitch = rect.h / 224.0;

    make_lines(r, hc, style, pitch);
    make_once(r);
    make_screen(r, wc, hc);
    // Only a missing screen stops the draw; every other texture is checked where it is used.
    if (!screen) return;

    SDL_Texture* previous = SDL_GetRenderTarget(r);
    // Two linear downscales, to 160 x 112 and then to 80 x 56, blur the source into the glow; the
    // source's own scale mode is restored afterwards.
    if (glow_a && glow_b) {
        SDL_ScaleMode mode = SDL_SCALEMODE_LINEAR;
        SDL_GetTextureScaleMode(source, &mode);
        SDL_SetTextureScaleMode(source, SDL_SCALEMODE_LINEAR);
        downscale(r, source, glow_a);
        downscale(r, glow_a, glow_b);
        SDL_SetTextureScaleMode(source, mode);
    }

    SDL_SetRenderTarget(r, screen);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_FRect whole{0, 0, float(wc), float(hc)};
    // The picture lands on opaque black: copying it is the same as blending.
    SDL_BlendMode source_blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &source_blend);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_RenderTexture(r, source, nullptr, &whole);
    SDL_SetTextureBlendMode(source, source_blend);
    // The phosphor pattern only shows once a game line is two rows tall.
    SDL_Texture* mask = s.mask == CRT_MASK_GRILLE ? grille : s.mask == CRT_MASK_DOTS ? dots : nullptr;
    // The pattern is made only when it will be used; if it could not be made, the profile alone is
    // used instead.
    if (mask && pitch >= 2) make_pattern(r, wc, hc, style, pitch);
    if (mask && pitch >= 2 && pattern)
        SDL_RenderTexture(r, pattern, nullptr, &whole);
    else if (lines)
        SDL_RenderTexture(r, lines, nullptr, &whole);
    // After the multiply, the picture is added again at the style's strength, then the glow.
    crt_add_texture(r, source, &whole, s.picture);
    crt_add_texture(r, glow_b, &whole, s.glow);
    if (vignette) {
        // The vignette's own alpha is scaled by the style's strength.
        SDL_SetTextureAlphaMod(vignette, static_cast<Uint8>(std::trunc(s.vignette * 255.0)));
        SDL_RenderTexture(r, vignette, nullptr, &whole);
    }
    // Puts the previous target back before drawing the screen into it.
    SDL_SetRenderTarget(r, previous);

    // The position is floored while the size stays rounded up, so the screen's pixels land one to
    // one on the window's.
    const SDL_FRect at{std::floor(rect.x), std::floor(rect.y), float(wc), float(hc)};
    if (curved)
        crt_draw_curved(r, screen, at, s.curvature);
    else
        SDL_RenderTexture(r, screen, nullptr, &at);
}

void crt_destroy() {
    // Also releases the CPU path's texture and layout.
    crt_cpu_destroy();
    destroy(lines);
    destroy(grille);
    destroy(dots);
    destroy(vignette);
    destroy(glow_a);
    destroy(glow_b);
    destroy(screen);
    destroy(pattern);
    // The cache keys are reset and made_once is cleared, so the next crt_draw builds every texture
    // again for whichever renderer it is given.
    pattern_w = pattern_h = 0;
    pattern_style = -1;
    pattern_pitch = 0;
    made_once = false;
    owner = nullptr;
    lines_h = 0;
    lines_style = -1;
    lines_pitch = 0;
    screen_w = screen_h = 0;
}

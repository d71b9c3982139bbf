// The CRT effect: scanlines that follow the game's lines, an aperture grille
// or slot mask, a cheap glow, a vignette and an optional curved tube, built
// from plain draw calls of SDL's 2D renderer (no shaders).
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FRect;

enum : int { CRT_MASK_NONE = 0, CRT_MASK_GRILLE = 1, CRT_MASK_DOTS = 2 };

// One look of the tube: the settings' `crt` values 1..3 (arcade, tv, soft).
struct CrtStyle {
    double line_strength;  // how dark the gaps between the game's lines get
    double line_sigma;     // width of the bright line centre (of a line's height)
    int mask;              // CRT_MASK_*
    double picture;        // the picture added again on top, for brightness
    double glow;           // the blurred copy added on top
    double vignette;       // darkening towards the edges
    double curvature;      // how far the edges bow in
};

inline constexpr int CRT_STYLE_COUNT = 4;
inline constexpr CrtStyle STYLES[CRT_STYLE_COUNT] = {
    {0, 0, CRT_MASK_NONE, 0, 0, 0, 0},                        // off
    {0.62, 0.30, CRT_MASK_GRILLE, 0.30, 0.22, 0.18, 0.025},  // arcade
    {0.45, 0.36, CRT_MASK_DOTS, 0.24, 0.30, 0.32, 0.05},     // tv
    {0.30, 0.40, CRT_MASK_NONE, 0.12, 0.20, 0.12, 0.03},     // soft
};

// The sizes of the vignette texture and of the two steps of the glow.
inline constexpr int CRT_VIGNETTE = 64;
inline constexpr int CRT_GLOW_A_W = 160, CRT_GLOW_A_H = 112;
inline constexpr int CRT_GLOW_B_W = 80, CRT_GLOW_B_H = 56;

// Grey level (0..255) of output row `row` of the scanline profile for a
// picture whose game lines are `pitch` output rows tall.
uint8_t crt_line_value(int style, double pitch, int row);
// Alpha (0..255) of the vignette's 64 x 64 texture at row i, column j.
uint8_t crt_vignette_alpha(int i, int j);
// Pixel (x, y) of the phosphor pattern of a style with a mask: the mask's
// colour multiplied by the scanline profile's grey.
uint32_t crt_pattern_pixel(int style, double pitch, int x, int y);

// Draws `texture` over the curved tube's mesh, bowed in by `curvature`,
// into `at`.
void crt_draw_curved(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect& at, double curvature);

// Draws the CRT image of `source` into `rect`. Nothing for a style outside
// 1..3 or a null source.
void crt_draw(SDL_Renderer* renderer, SDL_Texture* source, const SDL_FRect& rect, int style, bool curved);

// Draws the texture additively with its colour scaled by `amount` (0..1),
// then puts its blend mode and colour modulation back.
void crt_add_texture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* rect, double amount);

// Destroys every CRT texture; all are made again on next use. Must run
// before the renderer that made them is destroyed.
void crt_destroy();

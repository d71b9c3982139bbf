// The CRT effect computed by the processor, for SDL's software renderer.
// The draw calls of crt_draw cost that renderer seven full-size passes a
// frame, several of them scaled; here everything that depends only on the
// window's size (the mask and scanline pattern, the vignette, the scaling
// weights and where each pixel of the curved tube comes from) is worked out
// once per size, and a frame is one pass over the picture's pixels and one
// copy to the window. The arithmetic is the software renderer's own (its
// linear scaling, its blend modes and its triangle sampling), so the look is
// the same as crt_draw's on that renderer.
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_FRect;

// Whether `renderer` draws with the processor (SDL's software renderer).
bool crt_cpu_wanted(SDL_Renderer* renderer);

// Draws the CRT image of `picture` (the board's 320 x 224 frame, ARGB) into
// `rect`, as crt_draw draws the picture enlarged `k` times. False when it
// could not (a style outside 1..3, an empty or too large rectangle, no
// texture), with nothing drawn.
bool crt_cpu_draw(SDL_Renderer* renderer, const uint32_t* picture, int k, const SDL_FRect& rect, int style,
                  bool curved);

// Frees the texture and the tables; all are made again on next use. Must run
// before the renderer that made them is destroyed.
void crt_cpu_destroy();

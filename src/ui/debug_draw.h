// The debug panel over the game picture: frame rate, the game's logic rate
// and lost frames, the 68000's load with its graph, the layer switches,
// sprite boxes, the palette and a view of work RAM.
#pragma once

struct SDL_Renderer;
struct SDL_FRect;

void debug_draw(SDL_Renderer* r, const SDL_FRect& picture, int out_w, int out_h, int turbo);
// Drops the palette's texture (the renderer goes away).
void debug_shutdown();

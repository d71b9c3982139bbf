// The debug panel: frame rate, the game's logic rate and lost frames, the
// 68000's load with its graph, layer switches, sprite boxes, the palette and
// a view of work RAM, over the game picture.
#pragma once

#include <cstdint>

union SDL_Event;
struct SDL_Renderer;
struct SDL_FRect;

void debug_enable(int on);
int debug_enabled();
// 0 not used, 1 used, 2 single step.
int debug_key(const SDL_Event& e);
// After every player-controlled frame: the load and logic histories.
void debug_frame();
void debug_draw(SDL_Renderer* r, const SDL_FRect& picture, int out_w, int out_h, int turbo);
void debug_shutdown();

// The figures the panel shows, for tests.
int debug_load_of(int idle_lines);
int debug_scale(int out_w, int out_h);
uint16_t debug_ram_offset();
int debug_latest_load();

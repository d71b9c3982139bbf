// The debug panel's side in the game: its switches, the 68000's load and the
// game's logic rate frame by frame, layer switches; the panel itself (frame
// rate, graphs, sprite boxes, the palette, a view of work RAM over the game
// picture) is drawn by ui/debug_draw.
#pragma once

#include <cstdint>

union SDL_Event;

inline constexpr int DEBUG_HISTORY = 600;  // frames kept, 10 s

struct DebugPanel {
    int enabled = 0;
    int show_boxes = 0, show_palette = 0, show_ram = 0;
    uint16_t ram_offset = 0;
    uint8_t load_history[DEBUG_HISTORY] = {};   // the 68000's load, %
    uint8_t logic_history[DEBUG_HISTORY] = {};  // frames per game-logic cycle
    uint32_t frames_seen = 0;
};

void debug_enable(int on);
int debug_enabled();
// 0 not used, 1 used, 2 single step.
int debug_key(const SDL_Event& e);
// After every player-controlled frame: the load and logic histories.
void debug_frame();
// The switches and histories, for the drawing.
const DebugPanel& debug_panel();
// Whether one game-logic cycle in `frames` frames is a slowdown.
bool debug_slow(int frames);

// The figures the panel shows, for tests.
int debug_load_of(int idle_lines);
int debug_scale(int out_w, int out_h);
uint16_t debug_ram_offset();
int debug_latest_load();

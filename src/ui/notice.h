// The notice box: one line for the player in the top-right corner, shown
// for a short time. The screens show each notice a feature posted.
#pragma once

#include <cstdint>

struct SDL_Renderer;

// Shows `text` from now for `hold_ns` (0: 2.5 s), with the card of save
// slot `slot` under it (0: none); it replaces the one shown.
void notice_show(const char* text, uint64_t hold_ns = 0, int slot = 0);
// The latest notice's text ("" when none was shown), and the time
// (notice_now) until which it shows.
const char* notice_text();
uint64_t notice_until();
// The save slot whose card shows under the notice, or 0.
int notice_slot();
void notice_clear();
// The clock notices are timed by: SDL's ticks, or, stepped (the window's
// test mode), a clock that moves only by notice_clock_advance, a frame's
// time each loop, so that what a test sees does not hang on how fast the
// machine runs it.
void notice_clock_stepped(bool on);
void notice_clock_advance(uint64_t ns);
uint64_t notice_now();
// Draws the box while it shows, in a 960 x 720 space scaled to w x h.
void notice_draw(SDL_Renderer* r, int w, int h);

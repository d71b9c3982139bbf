// The window's side of network play: `tarn GAME --host [PORT]` or
// `--join ADDRESS[:PORT]` runs the game through a network session once the
// boot is done. While a session runs, the frames come from it (this side's
// controls as its player, the other player's from the network), pause
// pauses both sides, and save slots, the resume point, records, cheats, the
// debug panel, run-ahead, fast-forward and Boss Rush stay off. The end of a
// session, whatever ended it, returns to the start screen with a notice.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

// Keeps what the command line asks for (--host [PORT]: `host` and the port,
// 0 the default; --join: `join`; --date, for every session of the run);
// the session opens later.
void netplay_request(int host, int32_t host_port, const char* join, int date_given, const int32_t date[7]);
// The Play online page's Host a game (1) or Join a game (0), with the
// settings' port or address; the session opens later.
void netplay_from_menu(int hosting);
// 1 while a session is asked for or runs (the frames are its).
int netplay_wanted();
// 1 while a session runs.
int netplay_active();
// The frames the pacing asked for, through the session (opened first when
// it is not yet: that waits for the other player). `hold`: the menu or the
// pause is up, so no frame runs but the session goes on. The frames played.
int netplay_step(int frames, bool hold);
// Back to the start screen from an online game: this side leaves (the
// other side is told) and the start screen shows.
void netplay_leave();
// The status line: round trip, input delay, last rollback.
void netplay_draw(SDL_Renderer* renderer, int w, int h);
// Leaves the session (at shutdown).
void netplay_close();
// Called before each picture while a session waits to begin (the window's
// test mode); nullptr for none.
void netplay_set_wait_frame(void (*hook)());
// Whether a shortcut may act now; says why not when it may not.
bool netplay_allows_shortcut(int shortcut);

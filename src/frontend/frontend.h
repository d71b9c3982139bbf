// State the windowed program's modules share: the SDL objects of the window
// run, the preferences folder, and the few flags the main loop, the frame
// step, the input handling and the actions all read. One instance each, for
// the whole window run.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_AudioStream;
struct SDL_Gamepad;

extern SDL_Window* window;
extern SDL_Renderer* render;
extern SDL_Texture* tex;      // the game picture, 320 x 224 ARGB
extern SDL_Texture* tex_big;  // the enlarged picture of the sharp filter
extern SDL_AudioStream* audio;
extern SDL_Gamepad* pads[2];

// Folder the player's files go to, used as a prefix: it ends with a path
// separator unless QW_PREF named it; may be empty (the current folder).
extern std::string pref_dir;

extern bool no_wait;  // test mode: never sleep, no vsync
extern bool quit;
extern bool paused;   // the pause shortcut
extern bool focus_paused;
extern bool step;     // run one frame while paused
extern bool pad_mode; // the gamepad was used last

// Frames before this one are the unseen fast boot (0: none).
extern uint64_t boot_until;
// The board's frame counter at the last power-on.
extern uint64_t power_on_frame;

extern bool resume_writes;
extern uint64_t resume_next;
extern bool rush_prep;
extern uint64_t rush_prep_since;

// The refresh rate the pacing assumes, and whether presenting waits for the
// display (vsync asked for, granted by the renderer, and not in test mode).
extern double hz;
extern bool synced;

// Path of a file in the preferences folder.
std::string pref_file(const char* name);

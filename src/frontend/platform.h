// The platform of the window run: the SDL objects, the players' gamepads,
// the display's pace and the loop's own flags, in one record; and what the
// menus and shortcuts do to the window and the gamepads.
#pragma once

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Gamepad;

struct Platform {
    SDL_Window* window = nullptr;
    SDL_Renderer* render = nullptr;
    SDL_Texture* tex = nullptr;      // the game picture, 320 x 224 ARGB
    SDL_Texture* tex_big = nullptr;  // the enlarged picture of the sharp filter
    SDL_Gamepad* pads[2] = {};
    // The refresh rate the pacing assumes, and whether presenting waits for
    // the display (vsync asked for, granted by the renderer, and not in test
    // mode).
    double hz = 60.0;
    bool synced = false;
    bool no_wait = false;       // test mode: never sleep, no vsync
    bool paused = false;        // the pause shortcut
    bool focus_paused = false;  // the window lost the focus
    bool step = false;          // run one frame while paused
    bool pad_mode = false;      // the gamepad was used last
};

extern Platform platform;

// Fullscreen and vsync as the settings say.
void platform_apply_video();

// Gamepads: the one the player uses (or the other player's when the player
// has none), the player's own, and cycling through SDL's list.
SDL_Gamepad* platform_gamepad(int player);
SDL_Gamepad* platform_player_gamepad(int player);
void platform_cycle_gamepad(int player, int direction);

// Window size in whole multiples of the picture.
void platform_window_size(int scale);
int platform_max_window_scale();
// The largest scale whose window fits a usable area (4:3 or square pixels).
int platform_scale_fitting(int usable_w, int usable_h, int aspect);

// Gives the menus the window and gamepad operations above.
void platform_connect_menus();

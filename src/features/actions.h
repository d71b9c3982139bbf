// What the menus, the shortcuts and the main loop do to the running game:
// the on-screen notice, machine reset, the automatic coin-and-start, the
// service button, and applying video, volume and blood settings.
#pragma once

#include <cstdint>

// The Arcade-mode record the frame step's rules read and advance.
struct ArcadeRun {
    int32_t active;
    int32_t entered;
    int32_t continues;       // negative: unlimited
    int32_t continues_used;
    int32_t finished;
    uint64_t frames_played;
    int32_t saved_dips, saved_devmode, saved_start_mission, saved_turbo, saved_debug;
    uint8_t coin_last;
    uint8_t coin_blocked;
    int32_t rush;
    int32_t rush_completed;
    int32_t slowdown_off;
    int32_t weapon_countdown;
};

extern ArcadeRun arc;

// The notice box: its text and the SDL tick (ns) until which it shows.
extern char notice[256];
extern uint64_t notice_until;

// Automatic coin-and-start: -1 off, else the step; and how many frames
// after power-on it waits.
extern int32_t play_frame;
extern int64_t play_ready;
// Frames left to hold the board's test button.
extern int32_t test_frames;
// A Mission-mode game runs.
extern uint8_t mission_game;

// Shows a formatted notice for 2.5 s.
void fe_notify(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Power-on with the backup RAM kept, the unseen boot rearmed.
void fe_machine_reset();
void fe_reset();
void fe_play();
void fe_service();
void fe_quit();
void fe_save_config();
void fe_apply_video();
void fe_apply_volume();
void fe_apply_blood();
int fe_arcade_active();
// The game's hidden developer menu, when developer mode is on and a mission
// is being played.
void fe_dev_menu();

// Game RAM as the front end reads it; every read is 0 unless the loaded
// program is the version the profile fits.
uint8_t fe_player_state(int player);  // 1 or 2 while in play
int fe_mission_now();                 // 1-6, 0 outside a mission
uint32_t fe_score_p1();

// Window size and the players' gamepads, as the menus change them.
void fe_back_to_start();
int fe_rush_mode();
void fe_window_size(int scale);
int fe_max_window_scale();
struct SDL_Gamepad;
SDL_Gamepad* fe_player_gamepad(int player);
SDL_Gamepad* fe_gamepad(int player);
void fe_cycle_gamepad(int player, int direction);

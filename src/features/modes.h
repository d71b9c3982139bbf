// The game's modes and what the menus and shortcuts do to the running game:
// machine reset, the free game, Arcade, Mission and Boss Rush games, the
// automatic coin-and-start, the service button, the blood setting, and the
// game RAM the modes read.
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

extern ArcadeRun modes_arc;

// Automatic coin-and-start: -1 off, else the step; and how many frames
// after power-on it waits.
extern int32_t modes_play_frame;
extern int64_t modes_play_ready;
// Frames left to hold the board's test button.
extern int32_t modes_test_frames;
// A Mission-mode game runs.
extern uint8_t modes_mission_game;

// Power-on with the backup RAM kept, the unseen boot rearmed.
void fe_machine_reset();
void fe_reset();
void fe_play();
void fe_service();
void fe_quit();
// Saves the settings; a failure is told on screen and on the standard
// error stream. 0 or -1.
int fe_save_config();
void fe_apply_blood();
int fe_arcade_active();
// Ends the game for the start screen (writing the resume point first when
// one is due).
void fe_back_to_start(bool start_screen_open);
void fe_dev_menu();

// Arcade mode and Mission mode.
void fe_arcade_start(int continues);
void fe_arcade_stop();
// Boss Rush: prepares the boss states first when any is missing (the
// frame step then runs the preparation and calls this again), else starts
// the rush as an Arcade game without continues.
void fe_rush_start();
// One share of a running preparation, about `budget_ms` long: when it ends,
// the rush starts (EVENT_PREP_DONE) or the machine is reset for the start
// screen (EVENT_PREP_FAILED, with a notice saying why).
void fe_rush_prepare_step(int budget_ms);
int fe_rush_mode();
int fe_rush_result(int& defeated, int& total, int& completed);
int fe_arcade_result(uint32_t& score, uint64_t& frames, int& continues_used);
void fe_mission_start(int mission);
// The Arcade rules after each player-controlled frame.
void fe_arcade_frame();
// Whether a resume point may be written now (a player in a mission, not
// Arcade mode, Boss Rush or its preparation, not behind the start menu,
// writes allowed); the front end says whether the start screen is open.
bool fe_resume_due_ok(bool start_screen_open);

// Game RAM as the front end reads it; every read is 0 unless the loaded
// program is the version the profile fits.
uint8_t fe_player_state(int player);  // 1 or 2 while in play
int fe_mission_now();                 // 1-6, 0 outside a mission
uint32_t fe_score_p1();

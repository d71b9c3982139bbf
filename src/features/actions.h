// What the menus, the shortcuts and the main loop do to the running game:
// the on-screen notice, quick save and load, the resume point, machine
// reset, Arcade and Mission games, the automatic coin-and-start, the
// service button, applying video, volume and blood settings, and gamepad
// assignment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Renderer;
struct SDL_Texture;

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

// Automatic coin-and-start: -1 off, else the step; and how many frames
// after power-on it waits.
extern int32_t play_frame;
extern int64_t play_ready;
// Frames left to hold the board's test button.
extern int32_t test_frames;
// A Mission-mode game runs.
extern uint8_t mission_game;

// Posts a formatted notice for the player (features/events.h).
void fe_notify(const char* format, ...) __attribute__((format(printf, 1, 2)));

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

// Quick save and load in the slot cfg.slot (1-9), "state_%d.bin".
void fe_state_save();
void fe_state_load();
// Whether the slot (1-9) holds a saved game.
bool fe_slot_used(int slot);

// Machine snapshot files of the slots and the resume point: the snapshot
// followed by a trailer naming the game program it was taken with (the
// SHA-256 of the whole program), so a file of other game files is refused
// instead of loaded into the wrong program. Reading: 0 loaded; -1 missing
// or empty; -2 refused (size, magic, version, checksum, a field or
// program); -3 an older file that names the program by its first MiB only,
// while this program is longer, so whether it fits cannot be told. The
// machine is unchanged unless the result is 0; `why` (when given) then
// says why, in the loader's words.
int fe_snapshot_write(const char* path);
int fe_snapshot_read(const char* path, std::string* why = nullptr);

// The automatic resume point: "resume.bin", "resume.png", "resume.ini",
// one identifier in all three. resume_save: 0, or -1 when a file could not
// be written (without the snapshot nothing else is written). The picture
// and the text are taken only when they carry the snapshot's identifier
// (or, for a resume point of an earlier version, when none of them has one).
struct ResumeInfo {
    long long mission;  // 1-6, 0 outside a mission
    long long score;
    long long saved;    // wall-clock ns since 1970
};
int resume_save();
int fe_resume_available();
int fe_resume();
// The summary in resume.ini: 1 when the file was read (a number out of
// range, or a damaged line, is left at 0), else 0.
int fe_resume_info(ResumeInfo& out);
void fe_resume_info_parse(std::string_view text, ResumeInfo& out);
SDL_Texture* fe_resume_thumbnail(SDL_Renderer* r);
// Drops the cached thumbnail (the renderer goes away, or a new save).
void fe_resume_thumbnail_drop();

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

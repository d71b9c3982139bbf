/*
 * Holds the mode state that the menus, the shortcuts and the frame step share, and the actions
 * that change it. fe_arcade_start saves the cheat, turbo and debug settings into modes_arc and
 * clears them, and fe_arcade_stop puts them back. Boss Rush either starts as an Arcade game or
 * first sets session.rush_prep; fe_rush_prepare_step then runs the preparation in slices and calls
 * fe_rush_start again when it succeeds. fe_arcade_frame runs after each player-controlled frame,
 * counting the frames played and detecting the end of a game, which it records and announces with
 * an event. Game RAM is read through ram_byte.
 */
#include "features/modes.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/bus.h"
#include "board/runtime.h"
#include "board/timing.h"
#include "features/bossbar.h"
#include "features/cheats.h"
#include "features/debug.h"
#include "features/events.h"
#include "features/bossrush.h"
#include "features/profile.h"
#include "features/records.h"
#include "features/session.h"
#include "features/slots.h"
#include "settings/settings.h"
#include "text/tr.h"

ArcadeRun modes_arc;
int32_t modes_play_frame = -1;
int64_t modes_play_ready = 0;
int32_t modes_test_frames = 0;
uint8_t modes_mission_game = 0;

namespace {

// Player 1's and player 2's state bytes: 1 or 2 while that player is in play.
constexpr uint32_t PLAYER_STATE = 0x10FDB6;

// Only the low 16 bits index work RAM, so 0x10FDB6 reads vx.ram[0xFDB6].
uint8_t ram_byte(uint32_t address) {
    // Work RAM is kept in the 68000's byte order.
    return vx.ram[address & 0xFFFF];
}

}  // namespace

void fe_machine_reset() {
    // The backup RAM is copied aside and written back after vx_power_on, so whatever power-on does
    // to it, its contents survive the reset.
    static uint8_t kept[sizeof vx.backup_ram];
    std::memcpy(kept, vx.backup_ram, sizeof kept);
    vx_power_on();
    std::memcpy(vx.backup_ram, kept, sizeof kept);
    session.power_on_frame = vx.frame_counter;
    // With fast boot on, the unseen boot lasts until boot_frames after power-on (frame 1000 plus
    // 304 gives 1304); 0 means no unseen boot.
    session.boot_until = cfg.fast_boot ? session.power_on_frame + game_profile.boot_frames : 0;
    // A Mission-mode game ends with the machine it ran on.
    modes_mission_game = 0;
    records_reset_tracking();
    bossbar_reset();
    fe_notify("%s", tr("Machine reset"));
}

void fe_reset() {
    fe_machine_reset();
    // A full reset also stops the automatic coin-and-start and drops any pending mission start.
    modes_play_frame = -1;
    cheats_mission_from = 0;
}

void fe_play() {
    // Step 0 arms the automatic coin-and-start, which waits 900 frames after power-on.
    modes_play_frame = 0;
    modes_play_ready = 900;
    modes_mission_game = 0;
    cheats_start_mission_once = -1;
    cheats_mission_from = 0;
}

void fe_service() { modes_test_frames = 30; }

void fe_quit() { session.quit = true; }

int fe_save_config() {
    if (config_save(cfg, cfg_path.c_str()) == 0) return 0;
    std::fprintf(stderr, "Could not save the settings to %s\n", cfg_path.c_str());
    fe_notify("%s", tr("Could not save the settings"));
    return -1;
}

void fe_apply_blood() {
    // Red blood: the game reads its blood setting as the value for red.
    ForcedRead& slot = vx_forced_read[0];
    // The forced read is on only when blood is wanted and the game is recognised; with the mask
    // 0x00FF the value is 0x0001.
    slot.enabled = cfg.blood && profile_supported() ? 1 : 0;
    slot.address = game_profile.blood_address;
    slot.mask = static_cast<uint16_t>(game_profile.blood_mask);
    slot.value = static_cast<uint16_t>(game_profile.blood_mask & 0x0101);
    slot.pc_from = 0;
    slot.pc_to = 0;
}

int fe_arcade_active() { return modes_arc.active; }

void fe_dev_menu() {
    if (!profile_supported())
        fe_notify("%s", tr("Unrecognized game version: cheats and debug are off"));
    else if (!cheats_devmode)
        fe_notify("%s", tr("Turn on developer mode first (Extras > Debug)"));
    else if (!cheats_in_game(0) && !cheats_in_game(1))
        fe_notify("%s", tr("Only during a mission"));
    else
        cheats_dev_menu();
}

// `player & 1` folds any number to player 1 (0x10FDB6) or player 2 (0x10FDB7).
uint8_t fe_player_state(int player) { return ram_byte(PLAYER_STATE + (player & 1)); }

int fe_mission_now() {
    if (!profile_supported() || !game_profile.mission_address) return 0;
    const int m = ram_byte(game_profile.mission_address);
    // The RAM byte counts missions from 0; with 6 missions a byte of 5 gives 6 and a byte of 6 or
    // more gives 0.
    return m < game_profile.mission_count ? m + 1 : 0;
}

uint32_t fe_score_p1() {
    if (!profile_supported() || !game_profile.score_address) return 0;
    uint32_t score = 0;
    // The score is four packed-BCD bytes, most significant first: 0x00 0x01 0x23 0x45 gives 12345.
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t b = ram_byte(game_profile.score_address + i);
        score = score * 100 + (b >> 4) * 10 + (b & 15);
    }
    return score;
}

namespace {

bool player_playing(int player) {
    const uint8_t s = fe_player_state(player);
    return s == 1 || s == 2;
}

bool anyone_playing() { return player_playing(0) || player_playing(1); }

}  // namespace

bool fe_resume_due_ok(bool start_screen_open) {
    // The resume point is the player's own game: Arcade mode, a Boss Rush
    // and the game its preparation plays never write it.
    if (!session.resume_writes || modes_arc.active || session.rush_prep || start_screen_open || !anyone_playing()) return false;
    // With a recognised game, only during one of its missions (not after
    // the last one, where the ending runs).
    if (profile_supported() && game_profile.mission_address &&
        ram_byte(game_profile.mission_address) >= game_profile.mission_count)
        return false;
    return true;
}

void fe_back_to_start(bool start_screen_open) {
    // The resume point is written before the reset, because afterwards no player is in play and
    // the check would fail.
    if (fe_resume_due_ok(start_screen_open)) resume_save();
    fe_arcade_stop();
    fe_machine_reset();
    modes_play_frame = -1;
    cheats_mission_from = 0;
}


void fe_arcade_start(int continues) {
    // Every field starts at zero; a weapon countdown of -1 means no weapon is due.
    modes_arc = ArcadeRun{};
    modes_arc.active = 1;
    modes_arc.weapon_countdown = -1;
    modes_mission_game = 0;
    modes_arc.continues = continues;
    modes_arc.saved_dips = cheats_dips;
    modes_arc.saved_devmode = cheats_devmode;
    modes_arc.saved_start_mission = cheats_start_mission;
    modes_arc.saved_turbo = cpu_turbo;
    modes_arc.saved_debug = debug_enabled();
    // An Arcade game is played as the machine was built: no cheats, no
    // developer switches, the 68000 at its own speed.
    cheats_dips = 0;
    cheats_devmode = 0;
    cheats_start_mission = 0;
    cheats_start_mission_once = -1;
    // Pushes the cleared switches to the running game.
    cheats_apply();
    cpu_turbo = 0;
    debug_enable(0);
    modes_play_frame = 0;
    modes_play_ready = 900;
    fe_notify("%s", tr("Arcade mode: good luck!"));
}

void fe_arcade_stop() {
    if (!modes_arc.active) return;
    modes_arc.active = 0;
    // A rush runs at cfg.turbo, so ending one restores that instead of the turbo saved by
    // fe_arcade_start.
    int turbo = modes_arc.saved_turbo;
    if (modes_arc.rush) {
        bossrush_stop();
        turbo = cfg.turbo;
    }
    cheats_dips = modes_arc.saved_dips;
    cheats_devmode = modes_arc.saved_devmode;
    cheats_start_mission = modes_arc.saved_start_mission;
    cheats_apply();
    cpu_turbo = turbo;
    debug_enable(modes_arc.saved_debug);
}

void fe_rush_start() {
    if (!bossrush_supported()) {
        fe_notify("%s", tr("Boss Rush is not available for this game version"));
        return;
    }
    // When the preparation begins, this returns and the frame step drives it; when it cannot
    // begin, the rush starts at once.
    if (bossrush_needs_prepare()) {
        if (bossrush_prepare_begin()) {
            session.rush_prep = true;
            session.rush_prep_since = SDL_GetTicksNS();
            return;
        }
        // Every file reads now after all.
    }
    fe_arcade_start(0);
    modes_arc.rush = 1;
    // The weapon arrives 120 counted frames into the rush when the profile names one; this
    // profile's rush_weapon is 0, so none is due.
    modes_arc.weapon_countdown = game_profile.rush_weapon ? 120 : -1;
    cpu_turbo = cfg.turbo;
    // When the rush cannot start, the Arcade settings made just above are undone.
    if (bossrush_start()) {
        // The boss's snapshot is a running game: no unseen boot, no
        // automatic start.
        session.boot_until = 0;
        modes_play_frame = -1;
        fe_notify("%s", tr("Boss Rush: good luck!"));
    } else {
        fe_arcade_stop();
        fe_notify("%s", tr("Boss Rush could not start"));
    }
}

namespace {

void rush_prepare_failed(const char* why) {
    session.rush_prep = false;
    fe_reset();
    events_post(EVENT_PREP_FAILED);
    // The failed boss index counts from 0 and is shown counting from 1; a negative index gives the
    // plain notice.
    const int k = bossrush_prepare_failed_boss();
    if (why && *why) std::fprintf(stderr, "Boss Rush could not be prepared: %s\n", why);
    if (k >= 0) {
        const char* name = bossrush_boss_name(k);
        fe_notify(tr("Boss Rush could not be prepared: boss %d (%s) was not reached"), k + 1,
                  name ? name : tr("BOSS"));
    } else {
        fe_notify("%s", tr("Boss Rush could not be prepared"));
    }
}

}  // namespace

void fe_rush_prepare_step(int budget_ms) {
    // 0 means the preparation is still running, a negative value means it failed, and a positive
    // value means it ended.
    const int r = bossrush_prepare_step(budget_ms);
    if (r == 0) return;
    if (r < 0) {
        rush_prepare_failed(bossrush_prepare_error());
        return;
    }
    session.rush_prep = false;
    // Files that were written but still do not read (a folder that loses
    // them) would start the same preparation over and over.
    if (bossrush_needs_prepare()) {
        rush_prepare_failed("the boss state files do not read back");
        return;
    }
    events_post(EVENT_PREP_DONE);
    // The boss states now read, so this call starts the rush instead of preparing again.
    fe_rush_start();
}

int fe_rush_mode() { return modes_arc.rush; }

int fe_rush_result(int& defeated, int& total, int& completed) {
    defeated = bossrush_defeated();
    total = bossrush_total();
    completed = modes_arc.rush_completed;
    return modes_arc.rush_completed;
}

int fe_arcade_result(uint32_t& score, uint64_t& frames, int& continues_used) {
    // The score is read live from RAM, so it reflects the game as it stands now.
    score = fe_score_p1();
    frames = modes_arc.frames_played;
    continues_used = modes_arc.continues_used;
    return modes_arc.finished;
}

void fe_mission_start(int mission) {
    // With a mission-select address, the machine is reset and the mission is forced boot_frames
    // after power-on; otherwise the running machine is kept and the usual 900-frame wait applies.
    if (game_profile.mission_select_address != 0 && profile_supported()) {
        fe_machine_reset();
        modes_play_frame = -1;
        modes_mission_game = 1;
        cheats_start_mission_once = mission;
        cheats_start_section_once = -1;
        cheats_mission_from = session.power_on_frame + game_profile.boot_frames;
        modes_play_ready = game_profile.boot_frames;
        modes_play_frame = 0;
        fe_notify(tr("Mission %d"), mission + 1);
        return;
    }
    modes_mission_game = 1;
    cheats_start_mission_once = mission;
    cheats_start_section_once = -1;
    cheats_mission_from = 0;
    modes_play_ready = 900;
    modes_play_frame = 0;
}

void fe_arcade_frame() {
    if (!modes_arc.active) return;
    const bool playing = anyone_playing();
    // `entered` is set once either player's state reaches 1, and frames are counted only from then
    // on while someone is playing.
    if (fe_player_state(0) == 1 || fe_player_state(1) == 1) modes_arc.entered = 1;
    if (modes_arc.entered && playing && !modes_arc.finished) ++modes_arc.frames_played;
    if (modes_arc.rush) {
        // Any turbo during a rush marks it for good as not to be recorded.
        if (cpu_turbo != 0) modes_arc.slowdown_off = 1;
        if (modes_arc.weapon_countdown >= 0 && bossrush_running() && cheats_in_game(0)) {
            // Because of the post-decrement, a countdown of 120 gives the weapon on the 121st
            // frame on which the rush runs with player 1 in game.
            const int before = modes_arc.weapon_countdown--;
            if (before <= 0) {
                cheats_give_weapon(0, static_cast<int>(game_profile.rush_weapon));
                modes_arc.weapon_countdown = -1;
            }
        }
        if (!modes_arc.finished) {
            const int r = bossrush_frame();
            // A result of 2 ends the rush as completed, and the record is stored with its
            // completed flag set to 1.
            if (r == 2) {
                modes_arc.rush_completed = 1;
                modes_arc.finished = 1;
                if (modes_arc.slowdown_off)
                    fe_notify("%s", tr("Not recorded: slowdown off"));
                else if (records_rush(bossrush_defeated(), static_cast<uint32_t>(modes_arc.frames_played), 1))
                    fe_notify("%s", tr("New record!"));
                events_post(EVENT_RUSH_OVER);
            } else if (r == 1) {
                fe_notify(tr("Next boss: %d/%d"), bossrush_defeated() + 1, bossrush_total());
            }
        }
    }
    // Game over: a player had entered, nobody is playing now, and the run has not already
    // finished.
    if (modes_arc.entered && !playing && !modes_arc.finished) {
        // Game over.
        modes_arc.finished = 1;
        if (modes_arc.rush) {
            if (modes_arc.slowdown_off)
                fe_notify("%s", tr("Not recorded: slowdown off"));
            else if (records_rush(bossrush_defeated(), static_cast<uint32_t>(modes_arc.frames_played), 0))
                fe_notify("%s", tr("New record!"));
            bossrush_stop();
        } else {
            int mission = 0;
            if (profile_supported() && game_profile.mission_address) {
                mission = ram_byte(game_profile.mission_address) + 1;
                // A mission byte past the last mission (during the ending) is recorded as 0.
                if (mission > game_profile.mission_count) mission = 0;
            }
            if (records_arcade(fe_score_p1(), mission)) fe_notify("%s", tr("New record!"));
        }
        // Posted once per run, because `finished` stops this branch from running again.
        events_post(modes_arc.rush ? EVENT_RUSH_OVER : EVENT_ARCADE_OVER);
    }
}


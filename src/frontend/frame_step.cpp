#include "frontend/frame_step.h"

#include <SDL3/SDL.h>

#include <cstdio>

#include "board/board.h"
#include "board/timing.h"
#include "features/bossbar.h"
#include "features/bossrush.h"
#include "features/cheats.h"
#include "features/debug.h"
#include "features/events.h"
#include "features/modes.h"
#include "features/profile.h"
#include "features/progress.h"
#include "features/records.h"
#include "features/rumble.h"
#include "features/session.h"
#include "features/slots.h"
#include "frontend/input.h"
#include "frontend/netplay.h"
#include "frontend/platform.h"
#include "frontend/record.h"
#include "frontend/screens.h"
#include "text/tr.h"
#include "ui/menu.h"
#include "ui/sounds.h"

namespace {

// The boot runs unseen at up to this many frames an iteration, so the game
// shows after a few iterations without freezing the window.
constexpr int BOOT_FRAMES_PER_ITERATION = 120;

void release_all() {
    BoardInputs& in = vx.inputs;
    in.player[0] = in.player[1] = 0;
    in.control[0] = in.control[1] = 0;
    in.test_port = 0x80;
}

// Every frame the window runs passes here, so an input recording and the
// fingerprint file see each one.
void run_frame() {
    record_before_frame();
    vx_run_frame();
    record_after_frame();
}

constexpr uint8_t COIN = 0x04;
constexpr uint8_t START = 0x01;

// The preparation runs this long per loop iteration, so the window keeps
// drawing and answering while the bosses are sought.
constexpr int PREPARE_BUDGET_MS = 12;

}  // namespace

void rush_prep_cancel() {
    bossrush_prepare_cancel();
    session.rush_prep = false;
    fe_reset();
    menu_start();
    fe_notify("%s", tr("Boss Rush: preparation stopped (the bosses ready are kept)"));
}

void frame_coin_and_start(uint8_t control[2]) {
    if (modes_arc.active) {
        const uint8_t coin = (control[0] | control[1]) & COIN;
        if (coin && !modes_arc.coin_last) {
            if (modes_arc.continues == 0) {
                fe_notify("%s", tr("No continues left"));
                modes_arc.coin_blocked = 1;
            } else if (modes_arc.continues > 0) {
                --modes_arc.continues;
            }
            ++modes_arc.continues_used;
        }
        modes_arc.coin_last = coin;
        if (modes_arc.coin_blocked) {
            if (!coin) modes_arc.coin_blocked = 0;
            control[0] &= static_cast<uint8_t>(~COIN);
            control[1] &= static_cast<uint8_t>(~COIN);
        }
    }
    if (modes_play_frame >= 0 && vx.frame_counter >= session.power_on_frame + static_cast<uint64_t>(modes_play_ready)) {
        if (modes_play_frame <= 5) control[0] |= COIN;
        if (modes_play_frame >= 50 && modes_play_frame <= 55) control[0] |= START;
        modes_play_frame = modes_play_frame >= 55 ? -1 : modes_play_frame + 1;
    }
}

void frame_play() {
    BoardInputs& in = vx.inputs;
    input_frame(in.player, in.control);
    cheats_input(in.player, in.control);
    frame_coin_and_start(in.control);
    in.test_port = input_service_held() || modes_test_frames > 0 ? 0x00 : 0x80;
    if (modes_test_frames > 0) --modes_test_frames;

    run_frame();

    cheats_frame();
    debug_frame();
    rumble_frame();
    bool resume_due = false;
    if (!(modes_arc.active && modes_arc.rush)) {
        if (const int unlocked = progress_frame(); unlocked > 0) {
            fe_notify(tr("Mission %d unlocked"), unlocked);
            resume_due = true;
        }
    }
    if (!resume_due) resume_due = vx.frame_counter >= session.resume_next;
    if (resume_due && fe_resume_due_ok(menu_game_runs())) resume_save();
    if (progress_take_completed() && ((modes_arc.active && !modes_arc.rush) || modes_mission_game) && bossrush_supported() &&
        !progress_rush_unlocked()) {
        progress_unlock_rush();
        fe_notify("%s", tr("Boss Rush unlocked!"));
    }
    bossbar_frame();
    if (modes_arc.active && modes_arc.rush) records_invalidate();
    MissionResult result;
    if (records_frame(result)) {
        char time[32];
        records_time_text(result.frames, time, sizeof time);
        if (result.new_time || result.new_score)
            fe_notify(tr("New record: mission %d in %s"), static_cast<int>(result.mission), time);
        else if (!result.clean && !(modes_arc.active && modes_arc.rush))
            fe_notify("%s", tr(result.turbo_used ? "Record not saved: the slowdown is off (Settings > Game)"
                                                 : "Record not saved: cheats, debug options or a loaded game"));
    }
    fe_arcade_frame();
    platform.step = false;
}

FrameResult frame_step(int frames) {
    FrameResult result;
    if (session.rush_prep) {
        fe_rush_prepare_step(PREPARE_BUDGET_MS);
        screens_take_events();
        return result;
    }
    // The boot runs unseen, except in an online game: a machine the host
    // sent from its own boot goes on through the session like any other.
    if (vx.frame_counter < session.boot_until && !sounds_open() && !netplay_active()) {
        release_all();
        for (int i = 0; i < BOOT_FRAMES_PER_ITERATION && vx.frame_counter < session.boot_until; ++i) run_frame();
        result.booted = true;
        return result;
    }
    // An online game's frames are the session's.
    if (netplay_wanted()) {
        result.played = netplay_step(frames, platform.paused || platform.focus_paused || menu_open() || sounds_open());
        return result;
    }
    for (int i = 0; i < frames; ++i) {
        if (sounds_open()) {
            sounds_frame();
        } else if (menu_game_runs()) {
            release_all();
            run_frame();
        } else if ((!platform.paused || platform.step) && !menu_open()) {
            frame_play();
            ++result.played;
            // A game that ended opens its results before the next frame.
            screens_take_events();
        }
    }
    return result;
}

#include "frontend/test_sessions.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "features/bossbar.h"
#include "features/bossrush.h"
#include "features/debug.h"
#include "features/modes.h"
#include "features/progress.h"
#include "features/session.h"
#include "features/slots.h"
#include "files/syspath.h"
#include "frontend/platform.h"
#include "frontend/test_pages.h"
#include "settings/settings.h"
#include "ui/menu.h"
#include "ui/notice.h"
#include "ui/sounds.h"

namespace {

bool is(const char* page, const char* name) { return std::strcmp(page, name) == 0; }

// QW_TEST_AT="iteration" for the pages whose second step waits.
long second_step() {
    const char* text = env_text("QW_TEST_AT");
    return text ? std::atol(text) : 0;
}

void report(const char* what) {
    std::printf("%s: frame %llu, mission %d, score %u, player states %u %u\n", what,
                static_cast<unsigned long long>(vx.frame_counter), fe_mission_now(), fe_score_p1(),
                fe_player_state(0), fe_player_state(1));
    std::fflush(stdout);
}

// Page "rushrun": player 1 holds right on a virtual gamepad, so the stage
// scrolls on to the boss.
SDL_JoystickID rush_pad_id = 0;
SDL_Joystick* rush_pad = nullptr;

void hold_right() {
    rush_pad_id = test_pad_attach();
    rush_pad = rush_pad_id ? SDL_OpenJoystick(rush_pad_id) : nullptr;
    if (!rush_pad) return;
    SDL_SetJoystickVirtualButton(rush_pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT, true);
    SDL_SetJoystickVirtualAxis(rush_pad, SDL_GAMEPAD_AXIS_LEFTX, SDL_JOYSTICK_AXIS_MAX);
}

void release_pad() {
    if (rush_pad) SDL_CloseJoystick(rush_pad);
    if (rush_pad_id) SDL_DetachVirtualJoystick(rush_pad_id);
    rush_pad = nullptr;
    rush_pad_id = 0;
}

// The pages that play: the start screen, when it is on, closes first, as it
// does when the player picks the same thing from it.
bool plays(const char* page) {
    for (const char* name :
         {"debugpanel", "autoplay", "arcaderun", "rushrun", "continue", "quicksave", "quickload", "soundrumble"})
        if (is(page, name)) return true;
    return std::strncmp(page, "playmission", 11) == 0;
}

}  // namespace

void test_page_iteration(const char* page, long iteration) {
    if (!page || !*page) return;
    const long later = second_step();
    if (iteration == 1 && plays(page) && menu_open()) menu_reset_all();
    if (is(page, "sounds") || is(page, "rename")) {
        if (iteration == 1) sounds_show();
        if (iteration == 2) {
            sounds_navigate(SND_NEXT_TAB);
            sounds_navigate(SND_DOWN);
            sounds_navigate(SND_ACCEPT);
            if (is(page, "rename")) sounds_navigate(SND_RENAME);
        }
    } else if (is(page, "soundrumble")) {
        // The sound test: "strong" for the new-game effect, which has no
        // rumble of its own; then a game, which plays it; at QW_TEST_AT the
        // sound test again, on its list of the sounds played.
        if (iteration == 1) {
            test_pad_attach();
            sounds_show();
        }
        if (iteration == 2) {
            for (int i = 0; i < 4 && sounds_tab() != 1; ++i) sounds_navigate(SND_NEXT_TAB);
            SoundPair pair{};
            for (int i = 0; i < 256 && sounds_selected(pair) && !(pair.mode == 0x10 && pair.command == 0x30); ++i)
                sounds_navigate(SND_DOWN);
            for (int i = 0; i < 4; ++i) sounds_navigate(SND_RUMBLE);
        }
        if (iteration == 3) {
            sounds_navigate(SND_BACK);
            fe_play();
        }
        if (iteration == later) {
            sounds_show();
            for (int i = 0; i < 4 && sounds_tab() != 3; ++i) sounds_navigate(SND_NEXT_TAB);
        }
    } else if (is(page, "debugpanel")) {
        // The panel over a running game, with every view.
        if (iteration == 1) {
            fe_play();
            debug_enable(1);
        }
    } else if (is(page, "autoplay")) {
        // The automatic coin-and-start, as the start screen's Play does.
        if (iteration == 1) fe_play();
    } else if (is(page, "arcaderun")) {
        if (iteration == 1) fe_arcade_start(-1);
    } else if (is(page, "rushrun")) {
        // A Boss Rush (prepared first when its states are missing); the
        // boss counts as hit as soon as it is in sight, so the bar shows.
        if (iteration == 1) {
            hold_right();
            fe_rush_start();
        }
        bossbar_test_engage();
    } else if (std::strncmp(page, "playmission", 11) == 0 && page[11] >= '1' && page[11] <= '8' && !page[12]) {
        if (iteration == 1) fe_mission_start(page[11] - '1');
    } else if (is(page, "continue")) {
        // Continue the last game, then hold it still for the picture.
        if (iteration == 1) {
            if (fe_resume()) {
                platform.paused = true;
                report("resumed");
            }
        }
    } else if (is(page, "quicksave")) {
        // Play, save to the slot at the given iteration, keep playing.
        if (iteration == 1) fe_play();
        if (iteration == later) {
            fe_state_save();
            report("saved");
        }
    } else if (is(page, "quickload")) {
        if (iteration == later) {
            fe_state_load();
            report("loaded");
        }
    }
}

void test_page_end(const char* page) {
    if (!page || !*page) return;
    if (is(page, "rushrun")) {
        release_pad();
        std::printf("rush: preparing %d, running %d, boss %d of %d, defeated %d\nbossbar: %s\nnotice: %s\n",
                    session.rush_prep ? 1 : 0, bossrush_running(), bossrush_current() + 1, bossrush_total(),
                    bossrush_defeated(), bossbar_describe(), notice_text());
        std::fflush(stdout);
    }
    if (is(page, "soundrumble")) {
        const TestRumble* calls = nullptr;
        const int n = test_pad_rumbles(&calls);
        for (int i = 0; i < n; ++i) std::printf("rumble: %u %u\n", calls[i].low, calls[i].high);
        std::printf("recent: %d\n", sounds_recent_count());
        std::fflush(stdout);
    }
    if (is(page, "keys")) {
        // Where the key presses left the player when the window closed.
        report("end");
        std::printf("modes: arcade %d, rush %d, preparing %d, mission game %d\n", modes_arc.active, modes_arc.rush,
                    session.rush_prep ? 1 : 0, modes_mission_game);
        std::fflush(stdout);
    }
    if (is(page, "quicksave") || is(page, "quickload") || is(page, "autoplay") || is(page, "arcaderun") ||
        std::strncmp(page, "playmission", 11) == 0) {
        report("end");
        std::printf("notice: %s\nunlocked: %d\n", notice_text(), progress_unlocked());
        std::fflush(stdout);
    }
}

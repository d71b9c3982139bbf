/*
 * Runs the headless Boss Rush from environment variables. Setup resets the rush's state, picks the
 * boss-state folder, prepares any missing boss states while printing progress, starts the rush and
 * throws away the sound the preparation produced. Before each frame the automatic player may set
 * player one's buttons. After each frame the test-defeat counter and the rush's events are handled
 * and printed. The end call stops the rush. Setup has to run first, because `rush_on` gates every
 * other call.
 */
#include "files/syspath.h"
#include "headless/headless_rush.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/board.h"
#include "board/sound.h"
#include "features/bossrush.h"
#include "features/cheats.h"
#include "features/ffwd.h"
#include "features/profile.h"
#include "files/fileio.h"

namespace {

bool rush_on = false;
bool auto_play = false;
long kill_after = 0;  // 0: no test defeats
long counter = 0;

// A whole positive decimal number, else false.
bool env_positive(const char* name, long& out) {
    // An unset, empty, non-numeric, zero or negative value returns false and leaves `out` as it
    // was; "12x" and "0" both fail, and "12" sets 12.
    const char* text = env_text(name);
    if (!text || !*text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != 0 || v <= 0) return false;
    out = v;
    return true;
}

int prepare() {
    if (!bossrush_needs_prepare()) return 0;
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    if (bossrush_prepare_begin()) {
        int shown = -1;
        do {
            // A progress line is printed only when the boss being prepared changes, not at every
            // 100-unit step.
            if (bossrush_prepare_boss() != shown) {
                shown = bossrush_prepare_boss();
                std::printf("bossrush: preparing boss %d/%d\n", shown + 1, bossrush_total());
                std::fflush(stdout);
            }
            result = bossrush_prepare_step(100);
        } while (result == 0);
    } else {
        result = 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("bossrush: %s in %.1f s\n", result > 0 ? "prepared" : "preparation failed", seconds);
    std::fflush(stdout);
    // Only a negative step result is treated as a failure with a reason; a positive result is
    // reported as prepared and gives 0.
    if (result < 0) {
        std::fprintf(stderr, "QW_BOSSRUSH: %s\n", bossrush_prepare_error());
        return 1;
    }
    return 0;
}

}  // namespace

int headless_rush_setup(bool scripted) {
    rush_on = false;
    counter = 0;
    kill_after = 0;
    // Without QW_BOSSRUSH the run goes on with no rush: -1 means continue.
    if (!env_text("QW_BOSSRUSH")) return -1;
    if (const char* dir = env_text("QW_BOSSRUSH_DIR"))
        bossrush_set_dir(dir);
    else
        bossrush_set_dir((folder_path(env_text("QW_PREF")) + "bossrush/").c_str());
    if (!bossrush_supported()) {
        std::fprintf(stderr, "QW_BOSSRUSH: not started (Boss Rush needs a supported game version)\n");
        return 1;
    }
    if (const int code = prepare(); code != 0) return code;
    long first = 0;
    // QW_BOSSRUSH_FROM counts bosses from 1, while `bossrush_first` counts from 0, so 3 gives 2; a
    // missing or invalid value gives 0.
    bossrush_first = env_positive("QW_BOSSRUSH_FROM", first) ? static_cast<int32_t>(first - 1) : 0;
    env_positive("QW_BOSSRUSH_KILL", kill_after);
    // The automatic player runs only when test defeats are asked for and no script or input log
    // drives the inputs, so scripted inputs are never overwritten.
    auto_play = kill_after > 0 && !scripted;
    if (!bossrush_start()) {
        std::fprintf(stderr, "QW_BOSSRUSH: not started\n");
        return 1;
    }
    rush_on = true;
    // The sound of the preparation is not the run's.
    int16_t drain[2 * 1024];
    while (vx_audio_read(drain, 1024) > 0) {
    }
    return -1;
}

void headless_rush_before(uint64_t f) {
    if (!rush_on || !auto_play) return;
    // Fire all the time, walk right most of the way, step back now and
    // then, and jump twice in every four seconds.
    const uint64_t j = f % 240;
    uint8_t b = 0;
    // Over the 240-frame cycle, take f = 1000, so j = 40: 40 % 6 = 4 leaves 0x10 off, j < 200 adds
    // 0x08, and 40..47 adds 0x20, so b = 0x28.
    if (j % 6 < 3) b |= 0x10;
    if (j < 200) b |= 0x08;
    if (j >= 215 && j <= 235) b |= 0x04;
    if ((j >= 130 && j <= 137) || (j >= 40 && j <= 47)) b |= 0x20;
    vx.inputs.player[0] = b;
}

void headless_rush_after(uint64_t f) {
    if (!rush_on) return;
    if (kill_after > 0 && bossrush_active()) {
        ++counter;
        // The counter keeps rising past `kill_after`, so the defeat is requested on every frame
        // until the rush reports an event, which resets the counter to 0.
        if (counter >= kill_after) bossrush_test_defeat();
        if (counter % 300 == 0) cheats_set_lives(0, 9);
    }
    const int event = bossrush_frame();
    if (event == 0) return;
    counter = 0;
    std::printf("bossrush %llu: %s, %d/%d bosses defeated\n", static_cast<unsigned long long>(f),
                event == 2 ? "cleared" : "next boss", bossrush_defeated(), bossrush_total());
    // Event 1 is the next boss and 2 is cleared. Only the next-boss event prints the carried
    // state; the mission number is shown 1-based and the four score bytes are printed as hex
    // pairs.
    if (event == 1) {
        Carry c{};
        ffwd_carry_read(c);
        std::printf("bossrush: mission %d, score %02X%02X%02X%02X, lives %u, bombs %u, weapon %u\n",
                    vx.ram[game_profile.mission_address & 0xFFFF] + 1, c.score[0], c.score[1], c.score[2], c.score[3],
                    c.lives, c.bombs, c.weapon);
    }
    std::fflush(stdout);
}

void headless_rush_end() {
    if (rush_on) bossrush_stop();
    rush_on = false;
}

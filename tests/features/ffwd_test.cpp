// The boss fast-forward: the automatic player's inputs, the choice of the
// ring snapshot, the progress figure, and runs on the stand-in game that
// find its bosses from a fixed seed, the same way twice.
#include <cstring>
#include <vector>

#include "board/sound.h"
#include "board/state.h"
#include "features/cheats.h"
#include "features/ffwd.h"
#include "features/standin_fixture.h"

using namespace standin;

namespace {

TEST(Ffwd, SegmentInputs) {
    struct Case {
        FfwdSegment seg;
        int c;
        uint8_t want;
    };
    const Case cases[] = {
        {{8, 0xFF, 4, 1, 1}, 21, 8 + 1 + 64},  // fire off: 21 mod 6 = 3
        {{8, 0xFF, 4, 1, 1}, 0, 8 + 16},       // fire on, up not yet
        {{4, 10, 4, 0, 0}, 14, 4 + 32 + 16},   // B from frame 10 through 10 + 4
        {{4, 10, 4, 0, 0}, 15, 4},             // press over, 15 mod 6 = 3
        {{0, 0, 18, 0, 0}, 18, 32 + 16},
        {{0, 0xFF, 4, 1, 0}, 31, 16},  // up ends at 30
    };
    for (const Case& c : cases) EXPECT_EQ(ffwd_segment_input(c.seg, c.c), c.want) << c.c;
}

TEST(Ffwd, ChoosesTheNewestSnapshotAtLeast120FramesOld) {
    struct Case {
        int64_t frames[5];
        uint64_t played;
        int want;
    };
    const Case cases[] = {
        {{150, 30, 60, 90, 120}, 150, 1},    // 30 is the only one old enough
        {{-1, 30, 60, 90, -1}, 100, 1},      // none old enough: the oldest
        {{-1, -1, -1, -1, -1}, 20, -1},      // nothing yet: failure
        {{300, 330, 360, 390, 270}, 390, 4}, // after 390 frames: 270
        {{30, 30, -1, -1, -1}, 200, 0},      // equal frames: the lower slot
    };
    for (const Case& c : cases) EXPECT_EQ(ffwd_choose(c.frames, c.played), c.want) << c.played;
}

class FfwdGame : public Game {
protected:
    void TearDown() override { ffwd_end(); }
    // Runs until done; the result of ffwd_run.
    static int finish(int max_frames) {
        int result = 0;
        for (int n = 0; n < max_frames && result == 0; n += 100) result = ffwd_run(100);
        return result;
    }
};

TEST_F(FfwdGame, NoRunFailsAndProgressIsZero) {
    EXPECT_EQ(ffwd_run(10), 2);
    EXPECT_EQ(ffwd_progress(), 0.0f);
    size_t size = 77;
    EXPECT_EQ(ffwd_state(0, &size, nullptr), nullptr);
    EXPECT_EQ(size, 77u);
    cheats_dips = 0x1234;
    ffwd_end();
    EXPECT_EQ(cheats_dips, 0x1234) << "no run: settings untouched";
    cheats_dips = 0;
}

// Every boss of the stand-in from the last section of its mission (so the
// test stays short), then the profile's own target for mission 2 twice:
// the kept states are identical.
TEST_F(FfwdGame, FindsEveryBossAndTheSameStateTwice) {
    RushState targets[6];
    for (int i = 0; i < 6; ++i) {
        targets[i] = P.rush_states[i];
        targets[i].section = 15;
    }
    cheats_dips = 0x0100;
    for (int i = 0; i < 6; ++i) {
        ffwd_begin(&targets[i], 1);
        EXPECT_EQ(cheats_dips, 0) << "the run plays without the player's switches";
        ASSERT_EQ(finish(4000), 1) << "boss " << i << " not found by frame " << vx.frame_counter;
        EXPECT_EQ(ffwd_found(), 1);
        EXPECT_EQ(ffwd_progress(), 1.0f);
        size_t size = 0;
        Carry carry{};
        const uint8_t* state = ffwd_state(0, &size, &carry);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(carry.lives, 3) << "the new game's equipment";
        EXPECT_EQ(std::memcmp(carry.score, "\0\0\0\0", 4), 0);
        // From the kept state the boss comes within the next 150 frames.
        ASSERT_EQ(vx_state_load(state, size), 0);
        EXPECT_EQ(find_boss(P.rush_states[i].boss), 0u) << "kept from before the boss";
        EXPECT_EQ(ram8(P.mission_address), i);
        vx.inputs.player[0] = RIGHT;
        EXPECT_TRUE(run_until(200, [i] { return find_boss(P.rush_states[i].boss) != 0; })) << i;
        release();
    }
    ffwd_end();
    EXPECT_EQ(cheats_dips, 0x0100) << "restored at the end";
    cheats_dips = 0;
    cheats_apply();

    std::vector<uint8_t> first;
    for (int pass = 0; pass < 2; ++pass) {
        ffwd_begin(&P.rush_states[1], 1);
        ASSERT_EQ(finish(20000), 1) << "pass " << pass;
        size_t size = 0;
        const uint8_t* state = ffwd_state(0, &size, nullptr);
        ASSERT_NE(state, nullptr);
        if (pass == 0)
            first.assign(state, state + size);
        else
            EXPECT_TRUE(first == std::vector<uint8_t>(state, state + size)) << "the same state from the same seed";
    }
}

// The automatic player's game is not the player's: no sound-command
// listener hears it, and they hear the machine again once the run ends.
TEST_F(FfwdGame, TheRunIsNotHeardByTheListeners) {
    static int heard = 0;
    heard = 0;
    const VxSoundListener count = [](uint8_t) { ++heard; };
    ASSERT_EQ(vx_sound_listen(count), 0);
    RushState target = P.rush_states[0];
    target.section = 15;
    ffwd_begin(&target, 1);
    ASSERT_EQ(finish(4000), 1);
    EXPECT_EQ(heard, 0) << "the coin, the new game and the shots of the run";
    ffwd_end();
    vx_sound_command(0x10, vx_cpu.cycles);
    EXPECT_EQ(heard, 1);
    vx_sound_unlisten(count);
}

}  // namespace

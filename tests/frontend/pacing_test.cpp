// The loop's pacing and the audio stream's speed control, as arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/audio_out.h"
#include "frontend/pacing.h"

namespace {

// Frames run over `seconds` of iterations `period_ns` apart.
double average_rate(bool synced, double hz, uint64_t period_ns, double seconds) {
    Pacing p;
    uint64_t now = 1000000000ull;
    uint64_t frames = 0;
    const uint64_t end = now + static_cast<uint64_t>(seconds * 1e9);
    for (; now < end; now += period_ns) frames += static_cast<uint64_t>(pacing_frames(p, now, synced, hz));
    return double(frames) / seconds;
}

TEST(Pacing, FramesPerIteration) {
    struct Case {
        const char* name;
        bool synced;
        double hz;
        uint64_t period;
        double rate;  // frames per second expected
    } cases[] = {
        // Unsynced: one frame per iteration; the loop's own sleep keeps time.
        {"unsynced", false, 144, 16896000, 1e9 / 16896000},
        // Synced near 60 Hz: one frame per refresh, the game runs at the
        // display's rate.
        {"synced 60 Hz", true, 60, 16666667, 60.0},
        {"synced 58 Hz", true, 58, 17241379, 58.0},
        // Other rates turn time into frames: the board's own rate.
        {"synced 144 Hz", true, 144, 6944444, 59.1856},
        {"synced 75 Hz", true, 75, 13333333, 59.1856},
        {"synced 50 Hz", true, 50, 20000000, 59.1856},
    };
    for (const Case& c : cases) EXPECT_NEAR(average_rate(c.synced, c.hz, c.period, 120.0), c.rate, 0.05) << c.name;
}

TEST(Pacing, TimeBasedCatchesUpAtMostFourFrames) {
    Pacing p;
    EXPECT_EQ(pacing_frames(p, 1000000000ull, true, 144), 0);
    // 3.5 frames late: three now, the rest kept.
    EXPECT_EQ(pacing_frames(p, 1000000000ull + 3 * FRAME_NS + FRAME_NS / 2, true, 144), 3);
    EXPECT_EQ(pacing_frames(p, 1000000000ull + 4 * FRAME_NS, true, 144), 1);
    // A stall of a second runs one frame, not sixty.
    EXPECT_EQ(pacing_frames(p, 2000000000ull + 4 * FRAME_NS, true, 144), 1);
}

TEST(Pacing, UnsyncedScheduleSleepsCatchesUpOrRestarts) {
    struct Case {
        const char* name;
        uint64_t late_ns;     // how far past the deadline the wait starts
        uint64_t sleep;       // expected sleep
        bool from_deadline;   // next start is the missed deadline
    } cases[] = {
        {"early", 0, 0, true},
        {"stall of 50 ms caught up", 50000000, 0, true},
        {"stall of 100 ms restarts", 100000000, 0, false},
    };
    for (const Case& c : cases) {
        Pacing p;
        p.next_start = 1000000000ull;
        const uint64_t deadline = p.next_start + FRAME_NS;
        if (c.late_ns == 0) {
            EXPECT_EQ(pacing_wait(p, p.next_start + 1000000), FRAME_NS - 1000000) << c.name;
            EXPECT_EQ(p.next_start, deadline) << c.name;
            continue;
        }
        const uint64_t now = deadline + c.late_ns;
        EXPECT_EQ(pacing_wait(p, now), c.sleep) << c.name;
        EXPECT_EQ(p.next_start, c.from_deadline ? deadline : now) << c.name;
    }
    // After a 50 ms stall the following iterations start without sleeping
    // until the schedule is met again.
    Pacing p;
    p.next_start = 1000000000ull;
    uint64_t now = p.next_start + FRAME_NS + 50000000;
    pacing_wait(p, now);
    int no_sleep = 0;
    while (pacing_wait(p, now += 1000000) == 0) ++no_sleep;
    EXPECT_GE(no_sleep, 2);
    EXPECT_LE(no_sleep, 4);
}

TEST(AudioOut, SpeedRatioAndGain) {
    struct Case {
        const char* name;
        int queued;
        bool synced;
        double hz;
        double ratio;
    } cases[] = {
        {"vsync at 60 Hz on target", AUDIO_TARGET, true, 60, 60 / 59.1856},
        {"vsync at 144 Hz on target", AUDIO_TARGET, true, 144, 1.0},
        {"vsync, queue empty: slower by 0.5 %", 0, true, 144, 0.995},
        {"vsync, queue far above: faster by 0.5 % at most", 100000, true, 144, 1.005},
        {"no vsync: exactly 1 whatever the queue", 0, false, 60, 1.0},
        {"no vsync, full queue", 100000, false, 144, 1.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(audio_ratio(c.queued, c.synced, c.hz), c.ratio, 1e-5) << c.name;
    EXPECT_FLOAT_EQ(audio_gain(100), 1.0f);
    EXPECT_FLOAT_EQ(audio_gain(50), 0.125f);
    EXPECT_FLOAT_EQ(audio_gain(0), 0.0f);
    EXPECT_FLOAT_EQ(audio_gain(250), 1.0f);
}

}  // namespace

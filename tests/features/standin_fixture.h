// The stand-in game loaded once per test program, with a kept title state
// and small helpers to drive it; shared by the tests that play it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "features/profile.h"
#include "files/romset.h"

namespace standin {

inline const GameProfile& P = game_profile;
constexpr uint32_t PLAY_STATE = 0x10FDB6;
constexpr uint8_t UP = 0x01, DOWN = 0x02, LEFT = 0x04, RIGHT = 0x08, A = 0x10, B = 0x20, D = 0x80;
constexpr uint8_t START = 0x01, SELECT = 0x02, COIN = 0x04;

inline uint8_t ram8(uint32_t a) { return vx.ram[a & 0xFFFF]; }
inline uint16_t ram16(uint32_t a) { return static_cast<uint16_t>(ram8(a) << 8 | ram8(a + 1)); }
inline uint32_t ram32(uint32_t a) { return uint32_t(ram16(a)) << 16 | ram16(a + 2); }
inline void set8(uint32_t a, uint8_t v) { vx.ram[a & 0xFFFF] = v; }
inline void set16(uint32_t a, uint16_t v) {
    set8(a, static_cast<uint8_t>(v >> 8));
    set8(a + 1, static_cast<uint8_t>(v));
}
inline void set32(uint32_t a, uint32_t v) {
    set16(a, static_cast<uint16_t>(v >> 16));
    set16(a + 2, static_cast<uint16_t>(v));
}

inline std::vector<uint32_t> objects() {
    std::vector<uint32_t> out;
    uint32_t at = ram32(P.object_list + 4);
    while (at != 0 && at != P.object_list && at >= 0x100000 && at <= 0x10EFFF && out.size() < 400) {
        out.push_back(at);
        at = ram32(at + 4);
    }
    return out;
}

// The first listed object of boss b that is not a part.
inline uint32_t find_boss(int b) {
    for (uint32_t obj : objects())
        if (ram32(obj) >= P.bosses[b].code_low && ram32(obj) <= P.bosses[b].code_high && ram32(obj + 12) == 0)
            return obj;
    return 0;
}

inline int health(uint32_t obj) { return ram16(obj + P.health_offset); }

class Game : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char error[1200] = {};
        loaded = vx_roms_load(vx_roms, TARN_STANDIN_DIR, error, sizeof error) == 0;
        load_error = error;
        rc_interpreter_only = 1;
        rc_interpreter_init();
    }
    static void TearDownTestSuite() {
        std::free(title);
        title = nullptr;
        vx_roms_free(vx_roms);
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << "the stand-in game in " << TARN_STANDIN_DIR << " does not load: " << load_error;
        power_on();
    }

    static void power_on() {
        vx_rtc_set(2026, 10, 25, 0, 12, 0, 0);
        vx_power_on();
        release();
    }
    static void release() {
        vx.inputs.player[0] = vx.inputs.player[1] = 0;
        vx.inputs.control[0] = vx.inputs.control[1] = 0;
        vx.inputs.test_port = 0x80;
    }
    // Frames with the audio drained; after_frame runs after each one (the
    // features' per-frame hooks).
    static void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            if (before_frame) before_frame();
            vx_run_frame();
            int16_t drain[2 * 2048];
            while (vx_audio_read(drain, 2048) > 0) {
            }
            if (after_frame) after_frame();
        }
    }
    // Runs frames until done() holds (checked after each frame); false when
    // max frames pass first. The inputs are left as they are.
    static bool run_until(int max, const std::function<bool()>& done) {
        for (int i = 0; i < max; ++i) {
            run(1);
            if (done()) return true;
        }
        return false;
    }
    // The control held for `frames` frames by player 1 (or `player`), then
    // released for three.
    static void press(uint8_t control, int frames = 3, int player = 0) {
        vx.inputs.control[player] |= control;
        run(frames);
        vx.inputs.control[player] &= static_cast<uint8_t>(~control);
        run(3);
    }
    // The machine as it is on the first interactive frame; the boot is run
    // once and kept.
    static void at_title() {
        if (!title) {
            power_on();
            std::function<void()> saved = after_frame;
            after_frame = nullptr;
            run(static_cast<int>(P.boot_frames));
            after_frame = saved;
            title = vx_state_save(&title_size);
        }
        ASSERT_NE(title, nullptr);
        ASSERT_EQ(vx_state_load(title, title_size), 0);
        release();
    }
    // Player 1 in a mission: mission m (0-based) from section `section`.
    static void start_game(int mission = 0, int section = -1) {
        at_title();
        if (mission > 0) {
            set8(P.next_mission_address, static_cast<uint8_t>(mission));
            set8(P.mission_address, static_cast<uint8_t>(mission));
        }
        if (section >= 0) set8(P.section_address, static_cast<uint8_t>(section));
        press(COIN);
        press(START);
        ASSERT_EQ(ram8(P.in_game_address), P.in_game_value);
    }

    static inline bool loaded = false;
    static inline std::string load_error;
    static inline uint8_t* title = nullptr;
    static inline size_t title_size = 0;
    static inline std::function<void()> before_frame;
    static inline std::function<void()> after_frame;
};

}  // namespace standin

// The rollback engine on the stand-in game, with the other player's inputs
// arriving frames late: every confirmed frame must be the machine a plain
// run with both players' inputs gives, the host hooks must see each frame
// once and the sound must play once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "net/net_rollback.h"
#include "standin_fixture.h"

namespace {

using standin::A, standin::B, standin::UP, standin::DOWN, standin::RIGHT, standin::COIN, standin::START;

// Player 1 coins and starts, then moves right and fires; player 2 coins
// twice, joins, and weaves up and down with changing buttons, so that the
// prediction (the last input known) is often wrong.
uint16_t player1(uint32_t i) {
    if (i >= 5 && i < 9) return net_input_word(0, COIN);
    if (i >= 40 && i < 46) return net_input_word(0, START);
    return i > 60 ? net_input_word(RIGHT | A, 0) : 0;
}

uint16_t player2(uint32_t i) {
    if ((i >= 12 && i < 16) || (i >= 20 && i < 24)) return net_input_word(0, COIN);
    if (i >= 70 && i < 76) return net_input_word(0, START);
    if (i < 80) return 0;
    const uint8_t stick = (i / 7) % 2 ? UP : DOWN;
    return net_input_word(static_cast<uint8_t>(stick | ((i / 5) % 3 == 0 ? A : (i / 5) % 3 == 1 ? B : 0)), 0);
}

struct Outcome {
    std::vector<uint64_t> hashes;  // the machine after each frame
    uint64_t vblanks = 0;          // the host's vertical-blank hook calls
    uint64_t samples = 0;          // sound samples that came out
};

uint64_t vblanks = 0;
void count_vblank() { ++vblanks; }

uint64_t drain() {
    uint64_t n = 0;
    int16_t buffer[2 * 2048];
    for (size_t got; (got = vx_audio_read(buffer, 2048)) > 0;) n += got;
    return n;
}

uint64_t hash_now() {
    std::vector<uint8_t> copy(vx_state_size());
    vx_state_copy_out(copy.data(), copy.size());
    return vx_state_hash(copy.data(), copy.size());
}

Outcome* recording = nullptr;
void record_confirmed(uint32_t frame) {
    size_t size = 0;
    const uint8_t* state = net_rollback_state_after(frame, &size);
    ASSERT_NE(state, nullptr) << frame;
    recording->hashes.push_back(vx_state_hash(state, size));
}

class Rollback : public standin::Game {
protected:
    void TearDown() override {
        vx_on_vblank_ack = nullptr;
        vx_audio_enabled = 0;
        net_rollback_stop();
    }

    static constexpr uint32_t FRAMES = 240;

    Outcome plain() {
        at_title();
        vx_audio_enabled = 1;
        drain();
        vblanks = 0;
        vx_on_vblank_ack = count_vblank;
        Outcome out;
        for (uint32_t i = 0; i < FRAMES; ++i) {
            for (int p = 0; p < 2; ++p) {
                const uint16_t word = p == 0 ? player1(i) : player2(i);
                vx.inputs.player[p] = static_cast<uint8_t>(word);
                vx.inputs.control[p] = static_cast<uint8_t>(word >> 8);
            }
            vx_run_frame();
            out.samples += drain();
            out.hashes.push_back(hash_now());
        }
        out.vblanks = vblanks;
        return out;
    }

    // This side plays player 1; player 2's inputs come `lag` frames after
    // the frame they are for, some in bursts.
    Outcome rolled(uint32_t lag) {
        at_title();
        vx_audio_enabled = 1;
        drain();
        vblanks = 0;
        vx_on_vblank_ack = count_vblank;
        Outcome out;
        recording = &out;
        NetRollbackHooks hooks;
        hooks.confirmed = record_confirmed;
        net_rollback_start(0, hooks);
        const uint32_t first = net_rollback_first();
        uint32_t delivered = 0;
        for (uint32_t i = 0; i < FRAMES; ++i) {
            net_rollback_add_local(player1(i));
            // Every third frame nothing comes, then two frames' worth.
            if (i % 3 != 0) {
                while (delivered + lag <= i) {
                    const uint16_t word = player2(delivered);
                    EXPECT_EQ(net_rollback_add_remote(first + delivered, &word, 1), 0);
                    ++delivered;
                }
            }
            // Now and then a late copy of an old packet, long confirmed.
            if (i % 4 == 0 && delivered >= 20) {
                uint16_t old[5];
                for (uint32_t k = 0; k < 5; ++k) old[k] = player2(delivered - 20 + k);
                EXPECT_EQ(net_rollback_add_remote(first + delivered - 20, old, 5), 0) << i;
            }
            EXPECT_EQ(net_rollback_advance(), 0) << i;
            out.samples += drain();
        }
        std::vector<uint16_t> rest;
        for (uint32_t i = delivered; i < FRAMES; ++i) rest.push_back(player2(i));
        if (!rest.empty()) {
            EXPECT_EQ(net_rollback_add_remote(first + delivered, rest.data(), static_cast<uint32_t>(rest.size())), 0);
        }
        net_rollback_settle();
        out.samples += drain();
        out.vblanks = vblanks;
        recording = nullptr;
        return out;
    }
};

TEST_F(Rollback, LateInputsGiveThePlainRunFrameForFrame) {
    const Outcome want = plain();
    for (uint32_t lag : {1u, 4u, 8u}) {
        SCOPED_TRACE(lag);
        const Outcome got = rolled(lag);
        ASSERT_EQ(got.hashes.size(), want.hashes.size());
        for (size_t i = 0; i < want.hashes.size(); ++i) ASSERT_EQ(got.hashes[i], want.hashes[i]) << "frame " << i;
        const NetRollbackStats& s = net_rollback_stats();
        EXPECT_GT(s.rollbacks, 10u);
        EXPECT_LE(s.longest, lag + 1);
        // Frames run again reach no host hook and make no sound.
        EXPECT_EQ(got.vblanks, want.vblanks);
        EXPECT_EQ(got.samples, want.samples);
        net_rollback_stop();
    }
}

TEST_F(Rollback, InputsThatCannotComeFromAnHonestPeerAreRefused) {
    at_title();
    net_rollback_start(0, NetRollbackHooks{});
    const uint32_t first = net_rollback_first();
    const uint16_t word[64] = {};
    EXPECT_EQ(net_rollback_add_remote(first + 1, word, 1), -1);  // a gap
    EXPECT_EQ(net_rollback_add_remote(first, word, 64), -1);     // far past this side's inputs
    EXPECT_EQ(net_rollback_known(1), first);
    EXPECT_EQ(net_rollback_add_remote(first, word, 3), 0);
    EXPECT_EQ(net_rollback_add_remote(first + 1, word, 3), 0);  // overlapping: the new part taken
    EXPECT_EQ(net_rollback_known(1), first + 4);
    EXPECT_EQ(net_rollback_add_remote(first, word, 2), 0);  // late: nothing new, no harm
    EXPECT_EQ(net_rollback_known(1), first + 4);
    // Past the window this side waits.
    for (int i = 0; i < 20; ++i) net_rollback_add_local(0);
    int ran = 0;
    while (net_rollback_advance() == 0) ++ran;
    EXPECT_EQ(ran, static_cast<int>(4 + NET_WINDOW));
}

}  // namespace

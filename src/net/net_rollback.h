// Rollback: two players' inputs by frame, each side running its own at
// once and predicting the other's as the last one it knows. When a real
// input arrives that differs from what a frame ran with, the machine goes
// back to that frame's saved state and runs forward again with the right
// inputs, all before the next frame is shown. Frames run again are silent
// for every host hook (the sound of the frames first run plays once).
//
// Frames are numbered as the board counts them (vx.frame_counter). The
// engine keeps a ring of snapshots for the frames a side may run past the
// other's inputs, and never allocates once started.
#pragma once

#include <cstddef>
#include <cstdint>

// Frames of inputs kept per player (more than any side can be ahead).
constexpr uint32_t NET_INPUT_RING = 128;
// Snapshots kept; more than the window.
constexpr uint32_t NET_STATE_RING = 16;
// A side runs at most this many frames past the last input it has of the
// other player; then it waits.
constexpr uint32_t NET_WINDOW = 10;
constexpr int NET_MAX_DELAY = 4;

struct NetRollbackHooks {
    // Before and after every frame run; `replay` 1 for a frame run again
    // (the host hooks are silenced then). Either may be null.
    void (*before_frame)(uint32_t frame, int replay) = nullptr;
    void (*after_frame)(uint32_t frame, int replay) = nullptr;
    // A frame whose inputs are both known and that has run with them: it
    // will not run again. Called once per frame, in order.
    void (*confirmed)(uint32_t frame) = nullptr;
    // Puts both players' inputs into the board (null: the player byte and
    // the start/select/coin byte of each player).
    void (*apply_inputs)(const uint16_t inputs[2]) = nullptr;
};

struct NetRollbackStats {
    uint64_t rollbacks = 0;        // times the machine went back
    uint64_t frames_replayed = 0;  // frames run again in all
    uint32_t last_length = 0;      // frames run again by the last rollback
    uint32_t longest = 0;
    uint64_t predictions_wrong = 0;
};

// An input as the network carries it: the player byte (stick and buttons)
// low, the start/select/coin bits high.
inline uint16_t net_input_word(uint8_t player, uint8_t control) {
    return static_cast<uint16_t>(player | (control & 0x07) << 8);
}

// Starts at the board's current frame, `local` the player this side plays
// (0 or 1). Allocates the snapshot ring.
void net_rollback_start(int local, const NetRollbackHooks& hooks);
void net_rollback_stop();

// This side's input for the next frame it has none for
// (net_rollback_known(local)).
void net_rollback_add_local(uint16_t input);
// The other player's inputs from frame `first` on. Frames already known are
// skipped; 0, or -1 when they leave a gap or lie further out than any
// honest peer can be (nothing is taken then).
int net_rollback_add_remote(uint32_t first, const uint16_t* inputs, uint32_t count);

uint32_t net_rollback_first();  // the frame the session started at
uint32_t net_rollback_frame();  // the next frame to run
// Frames below this have the player's input.
uint32_t net_rollback_known(int player);
// The input a player gave for a known frame (0 when it is not known).
uint16_t net_rollback_input(int player, uint32_t frame);
// Frames below this are final and have been reported confirmed.
uint32_t net_rollback_confirmed();

// 1 when the next frame may run: this side's input for it is known and it
// lies within the window past the other's.
int net_rollback_can_advance();
// Runs again what must be (the real inputs that came since), then the next
// frame with the host hooks live. 0, or -1 when it may not run.
int net_rollback_advance();
// Only the running again, for when no new frame should run.
void net_rollback_settle();

// The machine after `frame` (a frame that has run, within the ring): a
// pointer into the ring or to a copy of the present machine. nullptr when
// it is no longer kept.
const uint8_t* net_rollback_state_after(uint32_t frame, size_t* size);

const NetRollbackStats& net_rollback_stats();

/*
 * Keeps both players' inputs in rings indexed by frame modulo NET_INPUT_RING and runs each frame
 * with the local input and the remote one, which is either known or predicted as the last known.
 * It also records which remote input each frame used. A remote input that arrives late and differs
 * from what a frame used marks the earliest such frame; the next advance or settle loads that
 * frame's snapshot and runs forward again with host hooks silenced. Frames that have run with both
 * inputs known are then reported confirmed, in order. All state lives in one file-level engine,
 * which start must set up first.
 */
#include "net/net_rollback.h"

#include <algorithm>
#include <vector>

#include "board/board.h"
#include "board/hooks.h"
#include "board/state.h"
#include "board/timing.h"

namespace {

constexpr uint32_t NONE = UINT32_MAX;

struct Engine {
    int local = 0;
    NetRollbackHooks hooks;
    uint32_t first = 0;
    uint32_t frame = 0;  // next to run
    // Per player, frames below this hold an input; add_local and add_remote refuse inputs that
    // would run too far past confirmed.
    uint32_t known[2] = {};
    uint32_t confirmed = 0;
    uint32_t rollback_from = NONE;  // earliest frame that ran with a wrong prediction
    uint16_t input[2][NET_INPUT_RING] = {};
    uint16_t used_remote[NET_INPUT_RING] = {};  // what each frame ran with for the other player
    // The snapshot taken before frame f runs sits in slot f % NET_STATE_RING, and state_frame
    // names that frame so an overwritten slot is detected.
    std::vector<uint8_t> states[NET_STATE_RING];
    uint32_t state_frame[NET_STATE_RING] = {};
    std::vector<uint8_t> present;
    size_t state_size = 0;
    NetRollbackStats stats;
};

Engine e;

int remote() { return 1 - e.local; }

void default_apply(const uint16_t inputs[2]) {
    for (int p = 0; p < 2; ++p) {
        vx.inputs.player[p] = static_cast<uint8_t>(inputs[p]);
        vx.inputs.control[p] = static_cast<uint8_t>(inputs[p] >> 8);
    }
}

uint16_t remote_input_for(uint32_t f) {
    const int r = remote();
    // Example: with known[r] = 105 and f = 107, frame 104's input is used; before any remote input
    // arrives the prediction is 0.
    if (f < e.known[r]) return e.input[r][f % NET_INPUT_RING];
    // The prediction: the last input known.
    return e.known[r] > e.first ? e.input[r][(e.known[r] - 1) % NET_INPUT_RING] : 0;
}

void run_one(uint32_t f, int replay, bool save) {
    // Save is false for the first replayed frame, whose slot already holds the state just loaded.
    if (save) {
        const uint32_t slot = f % NET_STATE_RING;
        vx_state_copy_out(e.states[slot].data(), e.state_size);
        e.state_frame[slot] = f;
    }
    uint16_t inputs[2];
    inputs[e.local] = e.input[e.local][f % NET_INPUT_RING];
    inputs[remote()] = remote_input_for(f);
    // Recording the input used lets add_remote tell a wrong prediction from a right one.
    e.used_remote[f % NET_INPUT_RING] = inputs[remote()];
    (e.hooks.apply_inputs ? e.hooks.apply_inputs : default_apply)(inputs);
    if (e.hooks.before_frame) e.hooks.before_frame(f, replay);
    vx_run_frame();
    if (e.hooks.after_frame) e.hooks.after_frame(f, replay);
}

void replay() {
    if (e.rollback_from == NONE) return;
    const uint32_t from = e.rollback_from;
    e.rollback_from = NONE;
    const uint32_t slot = from % NET_STATE_RING;
    if (from >= e.frame || e.state_frame[slot] != from) return;  // cannot happen within the window
    vx_state_copy_in(e.states[slot].data(), e.state_size);
    const VxHostHooks saved = vx_host_hooks_silence();
    // Example: from = 40 and frame = 43 run 40, 41 and 42 again, resave the snapshots of 41 and
    // 42, and record a length of 3.
    for (uint32_t f = from; f < e.frame; ++f) run_one(f, 1, f != from);
    vx_host_hooks_restore(saved);
    const uint32_t length = e.frame - from;
    ++e.stats.rollbacks;
    e.stats.frames_replayed += length;
    e.stats.last_length = length;
    e.stats.longest = std::max(e.stats.longest, length);
}

void emit() {
    // Example: known = {50, 47} and frame = 49 confirm frames up to 46.
    const uint32_t limit = std::min({e.known[0], e.known[1], e.frame});
    while (e.confirmed < limit) {
        const uint32_t f = e.confirmed++;
        if (e.hooks.confirmed) e.hooks.confirmed(f);
    }
}

}  // namespace

void net_rollback_start(int local, const NetRollbackHooks& hooks) {
    e.local = local ? 1 : 0;
    e.hooks = hooks;
    e.first = static_cast<uint32_t>(vx.frame_counter);
    e.frame = e.first;
    e.known[0] = e.known[1] = e.first;
    e.confirmed = e.first;
    e.rollback_from = NONE;
    e.stats = {};
    e.state_size = vx_state_size();
    for (uint32_t i = 0; i < NET_STATE_RING; ++i) {
        e.states[i].resize(e.state_size);
        // NONE marks each slot empty, so replay and state_after reject it until it is written.
        e.state_frame[i] = NONE;
    }
    e.present.resize(e.state_size);
}

void net_rollback_stop() {
    for (std::vector<uint8_t>& s : e.states) {
        s.clear();
        s.shrink_to_fit();
    }
    e.present.clear();
    e.present.shrink_to_fit();
}

void net_rollback_add_local(uint16_t input) {
    const uint32_t f = e.known[e.local];
    // The unsigned difference counts unconfirmed local frames, and refusing here keeps the ring
    // from overwriting inputs that are still needed.
    if (f - e.confirmed >= NET_INPUT_RING - 1) return;  // the caller keeps well inside
    e.input[e.local][f % NET_INPUT_RING] = input;
    e.known[e.local] = f + 1;
}

int net_rollback_add_remote(uint32_t first, const uint16_t* inputs, uint32_t count) {
    const int r = remote();
    const uint32_t end = first + count;
    // end < first catches an overflowing count; a first beyond known would leave a gap.
    if (first > e.known[r] || end < first) return -1;
    if (end <= e.known[r]) return 0;  // nothing new (a late or repeated packet)
    // The other side runs at most the window past our inputs, and puts its
    // own at most the largest delay past its frame.
    if (end > e.known[e.local] + NET_WINDOW + NET_MAX_DELAY + 2 || end - e.confirmed >= NET_INPUT_RING - 1) return -1;
    for (uint32_t f = e.known[r]; f < end; ++f) {
        const uint16_t v = inputs[f - first];
        e.input[r][f % NET_INPUT_RING] = v;
        if (f < e.frame && e.used_remote[f % NET_INPUT_RING] != v) {
            ++e.stats.predictions_wrong;
            // Only the earliest mismatch is kept, so one replay covers every wrong frame.
            if (e.rollback_from == NONE || f < e.rollback_from) e.rollback_from = f;
        }
    }
    e.known[r] = std::max(e.known[r], end);
    return 0;
}

uint32_t net_rollback_first() { return e.first; }
uint32_t net_rollback_frame() { return e.frame; }
uint32_t net_rollback_known(int player) { return e.known[player ? 1 : 0]; }

uint16_t net_rollback_input(int player, uint32_t frame) {
    const int p = player ? 1 : 0;
    // Returns 0 for frames before the session, not yet known, or older than the ring holds.
    if (frame < e.first || frame >= e.known[p] || e.known[p] - frame > NET_INPUT_RING) return 0;
    return e.input[p][frame % NET_INPUT_RING];
}

uint32_t net_rollback_confirmed() { return e.confirmed; }

int net_rollback_can_advance() {
    // The last clause limits how far running gets past confirmed frames, leaving ring room for the
    // inputs a replay may still read.
    return e.known[e.local] > e.frame && e.frame < e.known[remote()] + NET_WINDOW &&
           e.frame - e.confirmed < NET_INPUT_RING - 2 * NET_WINDOW;
}

int net_rollback_advance() {
    if (!net_rollback_can_advance()) return -1;
    // The replay comes first, so the new frame starts from corrected state.
    replay();
    run_one(e.frame, 0, true);
    ++e.frame;
    emit();
    return 0;
}

void net_rollback_settle() {
    replay();
    emit();
}

const uint8_t* net_rollback_state_after(uint32_t frame, size_t* size) {
    if (size) *size = e.state_size;
    if (frame >= e.frame || frame < e.first) return nullptr;
    // The state after frame f is the snapshot taken before f+1. For the newest frame that snapshot
    // does not exist yet, so the live machine is copied into present.
    if (frame + 1 == e.frame) {
        vx_state_copy_out(e.present.data(), e.state_size);
        return e.present.data();
    }
    const uint32_t slot = (frame + 1) % NET_STATE_RING;
    // Null when a later frame has taken the slot.
    return e.state_frame[slot] == frame + 1 ? e.states[slot].data() : nullptr;
}

const NetRollbackStats& net_rollback_stats() { return e.stats; }

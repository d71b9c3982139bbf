/*
 * Holds this side's outgoing packets in a seeded delay queue for tests. net_sim_start resets the
 * queue and seeds the generator, and net_sim_hold decides each packet's fate and due time.
 * net_sim_release, in the header, repeatedly takes the earliest due packet through
 * net_sim_take_due and returns its buffer to the spare list through net_sim_recycle. Reliable
 * packets keep their held order. Unreliable ones draw loss, duplication and jitter from one
 * splitmix64 stream, so the same seed and the same sends give the same outcomes.
 */
#include "net/net_sim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The state is the only input, so the seed fixes the whole sequence of draws.
uint64_t next_random(uint64_t& state) {
    // splitmix64
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// 0..n-1
uint32_t below(uint64_t& state, uint32_t n) { return n ? static_cast<uint32_t>(next_random(state) % n) : 0; }

// Reuses a spare buffer when there is one, so steady traffic stops allocating; assign copies the
// bytes into it. order takes held_count before the increment, so every held packet gets a unique,
// rising tie-breaker.
void push(NetSim& sim, const uint8_t* data, size_t size, int reliable, uint64_t due) {
    std::vector<uint8_t> bytes;
    if (!sim.spare.empty()) {
        bytes = std::move(sim.spare.back());
        sim.spare.pop_back();
    }
    bytes.assign(data, data + size);
    sim.queue.push_back({due, sim.held_count++, reliable, std::move(bytes)});
}

}  // namespace

// Reads exactly five unsigned decimals separated by commas: "50,10,5,2,7" gives a 50 ms delay, ±10
// ms jitter, 5% loss, 2% duplicates and seed 7. A digit run past 2^40 fails early so n*10 cannot
// overflow; out is written only on success.
int net_sim_parse(const char* text, NetSimSettings& out) {
    if (!text) return -1;
    uint64_t v[5] = {};
    const char* p = text;
    for (int i = 0; i < 5; ++i) {
        // Each field must begin with a digit, so empty fields and signs are refused.
        if (*p < '0' || *p > '9') return -1;
        uint64_t n = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            n = n * 10 + static_cast<uint64_t>(*p - '0');
            if (n > (uint64_t{1} << 40)) return -1;
        }
        v[i] = n;
        if (i < 4 && *p++ != ',') return -1;
    }
    if (*p) return -1;
    // The seed has only the 2^40 cap.
    if (v[0] > 10000 || v[1] > 10000 || v[2] > 100 || v[3] > 100) return -1;
    out.active = 1;
    out.delay_ms = static_cast<uint32_t>(v[0]);
    out.jitter_ms = static_cast<uint32_t>(v[1]);
    out.loss_percent = static_cast<uint32_t>(v[2]);
    out.duplicate_percent = static_cast<uint32_t>(v[3]);
    out.seed = v[4];
    return 0;
}

void net_sim_start(NetSim& sim, const NetSimSettings& settings) {
    sim.settings = settings;
    sim.rng = settings.seed;
    sim.held_count = 0;
    sim.last_reliable_due = 0;
    sim.queue.clear();
    sim.queue.reserve(256);
    sim.lost = sim.duplicated = 0;
}

void net_sim_hold(NetSim& sim, const uint8_t* data, size_t size, int reliable, uint64_t now_ms) {
    const NetSimSettings& s = sim.settings;
    if (reliable) {
        // Keeps reliable due times non-decreasing; packets with equal due times leave in the order
        // they were held.
        const uint64_t due = std::max(now_ms + s.delay_ms, sim.last_reliable_due);
        sim.last_reliable_due = due;
        push(sim, data, size, 1, due);
        return;
    }
    // Only unreliable packets get here: one draw decides loss, and a kept packet takes a second
    // draw for duplication.
    if (below(sim.rng, 100) < s.loss_percent) {
        ++sim.lost;
        return;
    }
    const int copies = below(sim.rng, 100) < s.duplicate_percent ? 2 : 1;
    if (copies == 2) ++sim.duplicated;
    for (int c = 0; c < copies; ++c) {
        // Draws 0..2J and shifts it to -J..+J. With J=10, a delay of 50 and now 1000, the copy is
        // due between 1040 and 1060. Each copy draws its own jitter, so duplicates can arrive
        // apart or swapped.
        const int64_t jitter = s.jitter_ms ? static_cast<int64_t>(below(sim.rng, 2 * s.jitter_ms + 1)) - s.jitter_ms : 0;
        const int64_t due = static_cast<int64_t>(now_ms + s.delay_ms) + jitter;
        // A jitter larger than the delay would fall before now, so it is clamped to now; with
        // delay 5 and jitter 20 the earliest due time is now.
        push(sim, data, size, 0, static_cast<uint64_t>(std::max<int64_t>(due, static_cast<int64_t>(now_ms))));
    }
}

// A linear scan, because the queue is unordered.
uint64_t net_sim_next_due(const NetSim& sim) {
    uint64_t due = UINT64_MAX;
    for (const NetSimPacket& p : sim.queue) due = std::min(due, p.due_ms);
    return due;
}

// Ties on due time go to the lower order. Packets not yet due are skipped, so repeated calls
// release packets by due time, then by held order.
size_t net_sim_take_due(NetSim& sim, uint64_t now_ms) {
    size_t best = SIZE_MAX;
    for (size_t i = 0; i < sim.queue.size(); ++i) {
        const NetSimPacket& p = sim.queue[i];
        if (p.due_ms > now_ms) continue;
        if (best == SIZE_MAX || p.due_ms < sim.queue[best].due_ms ||
            (p.due_ms == sim.queue[best].due_ms && p.order < sim.queue[best].order))
            best = i;
    }
    return best;
}

// Swap-and-pop: the last packet moves into index, which is why the queue is unordered and release
// rescans after every take. The moved-out buffer keeps its capacity for push to reuse.
void net_sim_recycle(NetSim& sim, size_t index) {
    sim.spare.push_back(std::move(sim.queue[index].bytes));
    sim.queue[index] = std::move(sim.queue.back());
    sim.queue.pop_back();
}

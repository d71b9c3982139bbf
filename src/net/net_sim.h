// The network simulator for tests: set by QW_NET_SIM=DELAY_MS,JITTER_MS,
// LOSS_PERCENT,DUPLICATE_PERCENT,SEED, it holds back this side's outgoing
// packets before they reach the real transport. Unreliable packets are
// delayed by DELAY plus or minus up to JITTER, lost or sent twice at the
// given rates; reliable ones only wait DELAY and keep their order (the
// transport delivers them whatever happens). Every choice comes from SEED,
// so a run's losses are the same each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct NetSimSettings {
    int active = 0;
    uint32_t delay_ms = 0;
    uint32_t jitter_ms = 0;
    uint32_t loss_percent = 0;
    uint32_t duplicate_percent = 0;
    uint64_t seed = 0;
};

// The text of QW_NET_SIM read: 0, or -1 when it is not five numbers in range
// (delay and jitter up to 10000 ms, rates up to 100).
int net_sim_parse(const char* text, NetSimSettings& out);

struct NetSimPacket {
    uint64_t due_ms;
    uint64_t order;  // ties keep the order packets were held
    int reliable;
    std::vector<uint8_t> bytes;
};

struct NetSim {
    NetSimSettings settings;
    uint64_t rng = 0;
    uint64_t held_count = 0;
    uint64_t last_reliable_due = 0;
    std::vector<NetSimPacket> queue;  // unordered; the due ones are taken in order
    std::vector<std::vector<uint8_t>> spare;  // buffers to reuse
    uint64_t lost = 0, duplicated = 0;
};

void net_sim_start(NetSim& sim, const NetSimSettings& settings);
// Holds a packet sent at `now_ms`.
void net_sim_hold(NetSim& sim, const uint8_t* data, size_t size, int reliable, uint64_t now_ms);
// Hands every packet due by `now_ms` to `send` in order.
template <typename Send>
void net_sim_release(NetSim& sim, uint64_t now_ms, Send&& send);
// The time the next held packet is due, or UINT64_MAX.
uint64_t net_sim_next_due(const NetSim& sim);

// ---- inline ----
size_t net_sim_take_due(NetSim& sim, uint64_t now_ms);  // index of the first due packet, or SIZE_MAX
void net_sim_recycle(NetSim& sim, size_t index);

template <typename Send>
void net_sim_release(NetSim& sim, uint64_t now_ms, Send&& send) {
    for (size_t i; (i = net_sim_take_due(sim, now_ms)) != SIZE_MAX;) {
        send(sim.queue[i].bytes.data(), sim.queue[i].bytes.size(), sim.queue[i].reliable);
        net_sim_recycle(sim, i);
    }
}

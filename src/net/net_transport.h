// The connection to the other player's program: UDP through ENet, one peer
// at a time. Session messages travel reliable and in order on one channel;
// inputs travel unreliable and sequenced on another. With QW_NET_SIM set,
// this side's outgoing packets pass through the test network simulator
// (net/net_sim.h) first.
//
// A build without ENet has every function and they all fail:
// net_transport_available() says which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// 1 when this build has network play.
int net_transport_available();

// Waits for one player on `port` (all addresses). 0, or -1 with `why`.
int net_transport_listen(uint16_t port, std::string& why);
// Starts reaching `address`:`port`. 0, or -1 with `why`.
int net_transport_connect(const char* address, uint16_t port, std::string& why);

enum NetEventKind { NET_EVENT_NONE, NET_EVENT_CONNECTED, NET_EVENT_RECEIVED, NET_EVENT_GONE };

struct NetEvent {
    NetEventKind kind = NET_EVENT_NONE;
    const uint8_t* data = nullptr;  // RECEIVED: valid until the next poll
    size_t size = 0;
};

// Sends what is due, then waits up to `timeout_ms` for one event.
NetEvent net_transport_poll(int timeout_ms);
// Queues a packet for the peer (nothing when there is none).
void net_transport_send(const uint8_t* data, size_t size, int reliable);
// Sends what is queued now.
void net_transport_flush();
// The transport's round-trip time to the peer in ms (0 when unknown).
uint32_t net_transport_rtt();
// 1 while a peer is connected.
int net_transport_connected();
// Says goodbye to the peer once what is queued has gone, waiting up to
// `wait_ms` for it (0: at once, without waiting for the queue); then
// closes everything.
void net_transport_close(int wait_ms);
// The simulator's counts, when it runs: packets lost and sent twice.
void net_transport_sim_counts(uint64_t& lost, uint64_t& duplicated);

// This computer's IPv4 addresses other than the loopback, as the other
// player would type them ("192.168.1.20"), at most `max` of them, comma
// separated; "" when there are none or the build has no network play.
std::string net_local_addresses(int max);

// The largest packet either side accepts: a machine snapshot and its header.
constexpr size_t NET_MAX_PACKET = size_t{4} << 20;
// Milliseconds of a steady clock.
uint64_t net_now_ms();

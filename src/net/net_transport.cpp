/*
 * Carries packets to one peer over ENet, with all state in file-level globals: the library flag,
 * one host, one peer, the packet behind the last received event and the test simulator. listen or
 * connect creates the host. poll services it and reports connects, received data and disconnects.
 * send goes straight out or through the simulator. close drains and tears everything down.
 * Received data lives only until the next poll or close, which destroy the held packet first.
 * Without ENet, the functions that can fail report failure and the rest do nothing.
 */
#include "net/net_transport.h"

#include <chrono>
#include <cstdio>

#include "files/syspath.h"
#include "text/tr.h"
#include "net/net_sim.h"

// A steady clock, so due times and deadlines do not move with wall-clock changes; only differences
// between its values mean anything.
uint64_t net_now_ms() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

#if TARN_HAVE_ENET

#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>

namespace {

// send_now picks the channel by the reliable flag: reliable session messages on 0, unreliable
// inputs on 1.
constexpr enet_uint8 CHANNEL_SESSION = 0;
constexpr enet_uint8 CHANNEL_INPUT = 1;
constexpr size_t CHANNELS = 2;
// Sent with the connection request: a peer that does not send it is not
// this program.
constexpr enet_uint32 NET_PROTOCOL_TAG = 0x314E5254;  // "TRN1"

// enet_initialize runs at most once per process; later listens and connects only restart the
// simulator.
bool initialized = false;
ENetHost* host = nullptr;
ENetPeer* peer = nullptr;
ENetPacket* held_packet = nullptr;  // the packet the last RECEIVED event points into
NetSim sim;

void drop_held() {
    if (held_packet) enet_packet_destroy(held_packet);
    held_packet = nullptr;
}

// Fails on an unreadable QW_NET_SIM before any host exists. Without the variable the settings stay
// inactive, so every send goes straight out.
int start(std::string& why) {
    if (!initialized) {
        if (enet_initialize() != 0) {
            why = tr("The network library did not start");
            return -1;
        }
        initialized = true;
    }
    NetSimSettings settings;
    if (const char* text = env_text("QW_NET_SIM")) {
        if (net_sim_parse(text, settings) != 0) {
            why = "QW_NET_SIM is not DELAY_MS,JITTER_MS,LOSS_PERCENT,DUPLICATE_PERCENT,SEED";
            return -1;
        }
    }
    net_sim_start(sim, settings);
    return 0;
}

void limit(ENetHost* h) {
    // Nothing the peer sends can make us hold more than this.
    h->maximumPacketSize = NET_MAX_PACKET;
    h->maximumWaitingData = 2 * NET_MAX_PACKET;
}

// Serves both direct sends and the simulator's due packets; a held packet whose peer has gone by
// then is dropped. A packet enet_peer_send refuses is destroyed here.
void send_now(const uint8_t* data, size_t size, int reliable) {
    if (!peer) return;
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    if (enet_peer_send(peer, reliable ? CHANNEL_SESSION : CHANNEL_INPUT, packet) != 0) enet_packet_destroy(packet);
}

void release_due() {
    if (!sim.settings.active) return;
    net_sim_release(sim, net_now_ms(), send_now);
}

}  // namespace

int net_transport_available() { return 1; }

std::string net_local_addresses(int max) {
    std::string out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    int n = 0;
    for (const ifaddrs* a = list; a && n < max; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const in_addr ip = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
        if ((ntohl(ip.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &ip, text, sizeof text)) continue;
        if (!out.empty()) out += ", ";
        out += text;
        ++n;
    }
    freeifaddrs(list);
    return out;
}

int net_transport_listen(uint16_t port, std::string& why) {
    if (start(why) != 0) return -1;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // Room for one peer and two channels, with no bandwidth limits; peer stays null until poll
    // sees a connect carrying the tag.
    host = enet_host_create(&address, 1, CHANNELS, 0, 0);
    if (!host) {
        char text[160];
        std::snprintf(text, sizeof text, tr("Could not open port %u (is it in use?)"), port);
        why = text;
        return -1;
    }
    limit(host);
    return 0;
}

// Resolves name before any host is made. peer is set at once, but net_transport_connected stays 0
// until ENet finishes the handshake and poll reports CONNECTED.
int net_transport_connect(const char* name, uint16_t port, std::string& why) {
    if (start(why) != 0) return -1;
    ENetAddress address{};
    if (enet_address_set_host(&address, name) != 0) {
        char text[160];
        std::snprintf(text, sizeof text, tr("No computer found at %.100s"), name);
        why = text;
        return -1;
    }
    address.port = port;
    host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
    if (!host) {
        why = tr("Could not open a network port");
        return -1;
    }
    limit(host);
    peer = enet_host_connect(host, &address, CHANNELS, NET_PROTOCOL_TAG);
    if (!peer) {
        why = tr("Could not start the connection");
        enet_host_destroy(host);
        host = nullptr;
        return -1;
    }
    return 0;
}

// Destroys the previous event's packet first, which is what limits a RECEIVED pointer's life.
// While the simulator holds packets, the wait is cut to the next due time: asked for 100 ms with a
// packet due in 30, it waits 30, so that packet is not late.
NetEvent net_transport_poll(int timeout_ms) {
    drop_held();
    NetEvent out;
    if (!host) return out;
    release_due();
    if (sim.settings.active && !sim.queue.empty()) {
        const uint64_t due = net_sim_next_due(sim), now = net_now_ms();
        timeout_ms = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(timeout_ms, 0)),
                                                         due > now ? due - now : 0));
    }
    ENetEvent event;
    const int r = enet_host_service(host, &event, static_cast<enet_uint32>(std::max(timeout_ms, 0)));
    // A timeout and a service error both come back as NET_EVENT_NONE.
    if (r <= 0) return out;
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (peer && peer != event.peer) {
            enet_peer_reset(event.peer);  // one player at a time
            break;
        }
        // On the joining side peer is already set by enet_host_connect, so its own CONNECTED event
        // skips the tag check; a listener resets a connect with the wrong tag.
        if (event.data != NET_PROTOCOL_TAG && !peer) {
            enet_peer_reset(event.peer);  // not one of ours
            break;
        }
        peer = event.peer;
        // Our own timeout decides when the peer is gone; the library's
        // only catches what ours does not.
        enet_peer_timeout(peer, 0, 10000, 15000);
        out.kind = NET_EVENT_CONNECTED;
        break;
    case ENET_EVENT_TYPE_RECEIVE:
        // Held even when it comes from another peer, so every received packet is destroyed on the
        // next poll or close; only the peer's data is reported.
        held_packet = event.packet;
        if (event.peer != peer) break;
        out.kind = NET_EVENT_RECEIVED;
        out.data = event.packet->data;
        out.size = event.packet->dataLength;
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        // Losing our peer clears it so sends stop; disconnects of any other peer are ignored.
        if (event.peer == peer) {
            peer = nullptr;
            out.kind = NET_EVENT_GONE;
        }
        break;
    default: break;
    }
    return out;
}

// With the simulator active the packet is copied into its queue, then everything due goes out,
// this packet included when delay and jitter are 0 and it was not lost.
void net_transport_send(const uint8_t* data, size_t size, int reliable) {
    if (!peer) return;
    if (sim.settings.active) {
        net_sim_hold(sim, data, size, reliable, net_now_ms());
        release_due();
    } else {
        send_now(data, size, reliable);
    }
}

// Sends what is due, then makes ENet send all queued packets without waiting for the next service.
void net_transport_flush() {
    release_due();
    if (host) enet_host_flush(host);
}

uint32_t net_transport_rtt() { return peer ? peer->roundTripTime : 0; }

// peer is set before the handshake ends, so the state check is what tells a finished connection.
int net_transport_connected() { return peer && peer->state == ENET_PEER_STATE_CONNECTED; }

void net_transport_close(int wait_ms) {
    drop_held();
    if (host && peer) {
        // What the simulator still holds goes out first.
        const uint64_t until = net_now_ms() + static_cast<uint64_t>(std::max(wait_ms, 100));
        while (sim.settings.active && !sim.queue.empty() && net_now_ms() < until) {
            release_due();
            ENetEvent event;
            if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        // disconnect_later lets queued outgoing packets go first; disconnect sends the goodbye at
        // once.
        if (wait_ms > 0)
            enet_peer_disconnect_later(peer, 0);
        else
            enet_peer_disconnect(peer, 0);
        // Waits for the disconnect to be acknowledged, which clears peer; if none comes by the
        // deadline, the peer is reset without notice.
        while (peer && net_now_ms() < until) {
            ENetEvent event;
            const int r = enet_host_service(host, &event, 10);
            if (r < 0) break;
            if (r == 0) continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == peer) peer = nullptr;
        }
        if (peer) enet_peer_reset(peer);
    }
    // Everything is cleared so a later listen or connect starts fresh; held simulator packets are
    // dropped, while spare buffers and counts stay until the next start.
    peer = nullptr;
    if (host) enet_host_destroy(host);
    host = nullptr;
    sim.queue.clear();
}

// Counts since the last start; both stay 0 while the simulator is inactive.
void net_transport_sim_counts(uint64_t& lost, uint64_t& duplicated) {
    lost = sim.lost;
    duplicated = sim.duplicated;
}

#else  // a build without ENet

int net_transport_available() { return 0; }
std::string net_local_addresses(int) { return {}; }
int net_transport_listen(uint16_t, std::string& why) {
    why = tr("This build has no network play");
    return -1;
}
int net_transport_connect(const char*, uint16_t, std::string& why) {
    why = tr("This build has no network play");
    return -1;
}
NetEvent net_transport_poll(int) { return {}; }
void net_transport_send(const uint8_t*, size_t, int) {}
void net_transport_flush() {}
uint32_t net_transport_rtt() { return 0; }
int net_transport_connected() { return 0; }
void net_transport_close(int) {}
void net_transport_sim_counts(uint64_t& lost, uint64_t& duplicated) { lost = duplicated = 0; }

#endif

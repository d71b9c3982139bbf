// A two-player session over the network: the handshake (the same program,
// the same emulation settings, the host's starting machine), then a tick
// per displayed frame that trades inputs, runs the rollback engine, keeps
// the two sides in step and compares the confirmed frames' hashes.
//
// The host is player 1, the joiner player 2.
#pragma once

#include <cstdint>
#include <string>

#include "net/net_packet.h"
#include "net/net_rollback.h"

// Nothing heard from the other side for this long ends the session.
constexpr uint64_t NET_SILENCE_MS = 3000;
// A confirmed frame's hash goes to the other side every this many frames.
constexpr uint32_t NET_HASH_EVERY = 30;

struct NetSetup {
    int hosting = 0;
    std::string address;  // joining: where the host is
    uint16_t port = 0;
    int input_delay = -1;         // 0..4, or -1: by the measured round trip
    NetHello hello{};             // this side's program and settings
    uint64_t wait_ms = 60000;     // for the other side to come, or to be reached
    // Called about every 100 ms while the session waits to begin (a window
    // draws and takes its events there); false gives up.
    bool (*keep_waiting)() = nullptr;
    double hz = 60.0;             // ticks a second; 0: as fast as the inputs allow
    std::string diagnosis_folder;  // where the states of a mismatch go ("" the current folder)
    // This side's input for a frame (called once per frame, in order).
    uint16_t (*sample_local)(uint32_t frame) = nullptr;
    NetRollbackHooks hooks;  // passed on to the engine
};

enum NetStatus { NET_RUNNING = 0, NET_FINISHED = 1, NET_FAILED = 2 };

struct NetSessionInfo {
    uint32_t rtt_ms = 0;
    int delay = 0;
    int player = 1;
    uint64_t ticks = 0;
    uint64_t skipped = 0;  // ticks left out to let the other side catch up
    uint64_t stalled = 0;  // ticks that waited for the other side's inputs
    uint64_t hashes_compared = 0;
    uint64_t lost = 0, duplicated = 0;  // by the simulator, this side's packets
    int remote_paused = 0;
};

// The port a host waits on when none is named.
constexpr uint16_t NET_DEFAULT_PORT = 7847;

// "ADDRESS[:PORT]" (the default port when none): 0, or -1.
int net_parse_address(const char* text, std::string& address, uint16_t& port);
// The headless runner's "host:PORT" or "join:ADDRESS:PORT": 0, or -1.
int net_parse_target(const char* text, int& hosting, std::string& address, uint16_t& port);

// This side's greeting: the program's digests and the settings that change
// emulation (the caller fills what the board does not know).
NetHello net_hello_here();
// Why two greetings cannot play together ("" when they can), said from
// `mine`'s side.
std::string net_hello_compare(const NetHello& mine, const NetHello& theirs);

// Connects and agrees on everything; on success the board holds the
// starting machine and the engine runs. 0, or -1 with `why`.
int net_session_open(const NetSetup& setup, std::string& why);
// One displayed frame: the network, this side's input, a frame (or a skip
// or a wait), the inputs out, the hash checks.
NetStatus net_session_tick();
// Handles the network for up to `wait_ms` (between ticks).
NetStatus net_session_pump(int wait_ms);
// From now on no frame at or past `frame` runs: the session finishes once
// every frame below it is confirmed on both sides.
void net_session_end_at(uint32_t frame);
// This side's pause, told to the other side; ticks run no frame while
// either side is paused.
void net_session_pause(int paused);
// Leaves (a goodbye to the other side when it is still there) and closes.
void net_session_close();

// 1 from a successful open until the close.
int net_session_running();

// Why the session ended ("" while it runs or when it finished as asked).
const std::string& net_session_message();
const NetSessionInfo& net_session_info();
// The test switch QW_NET_VANISH: the frame at which this side drops out
// without a word, as a pulled cable would (0: never).
uint32_t net_vanish_frame();

#include "net/net_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "board/state.h"
#include "files/fileio.h"
#include "files/romset.h"
#include "files/syspath.h"
#include "net/net_transport.h"
#include "text/tr.h"

namespace {

constexpr int HASH_KEEP = 8;     // hashes of each side waiting to be compared
constexpr int STATES_KEPT = 4;   // machines of the last hashed frames, for a mismatch
constexpr uint64_t STATE_WAIT_MS = 3000;  // for the other side's machine after a mismatch

struct HashEntry {
    uint32_t frame = UINT32_MAX;
    uint64_t hash = 0;
};

struct Session {
    NetSetup setup;
    NetStatus status = NET_FAILED;
    std::string message;
    NetSessionInfo info;
    int local = 0;  // 0 host, 1 joiner
    size_t state_size = 0;
    NetReadLimits limits{};

    uint32_t peer_ack = 0;  // the other side holds our inputs below this
    uint32_t peer_frame = 0;
    uint64_t peer_frame_at = 0;  // when peer_frame was heard
    int peer_said_bye = 0;
    uint64_t last_heard = 0;
    uint16_t last_stamp = 0;  // the other side's, to echo
    uint64_t last_stamp_at = 0;
    int have_stamp = 0;
    double rtt = 0;
    double advantage = 0;
    uint64_t ticks_since_skip = 0;
    uint32_t end_at = UINT32_MAX;
    int paused = 0;

    HashEntry mine[HASH_KEEP], theirs[HASH_KEEP];
    std::vector<uint8_t> kept[STATES_KEPT];
    uint32_t kept_frame[STATES_KEPT] = {};
    // The other side's machine sent after a mismatch, when it came first.
    std::vector<uint8_t> their_state;
    uint32_t their_state_frame = UINT32_MAX;
    int went_apart = 0;
    int open = 0;  // from a successful open until the close
    uint64_t last_sent = 0;  // when inputs last went out
};

Session s;

uint16_t stamp_now() { return static_cast<uint16_t>(net_now_ms()); }

void fail(const std::string& why) {
    if (s.status != NET_RUNNING) return;
    s.status = NET_FAILED;
    s.message = why;
}

std::string frame_text(uint32_t f) { return std::to_string(f); }

// A message with a text in it, in the player's language.
std::string with_text(const char* format, const std::string& text) {
    char out[320];
    std::snprintf(out, sizeof out, tr(format), text.c_str());
    return out;
}

// A message with a frame number, in the player's language.
std::string at_frame(const char* format, uint32_t frame) {
    char text[256];
    std::snprintf(text, sizeof text, tr(format), frame);
    return text;
}

std::string hex(const uint8_t* b, size_t n) {
    static constexpr char D[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out.push_back(D[b[i] >> 4]);
        out.push_back(D[b[i] & 15]);
    }
    return out;
}

std::string date_text(const NetHello& h) {
    if (!h.date_given) return "the clock of the machine";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", h.date[0], h.date[1], h.date[2], h.date[3],
                  h.date[4], h.date[5]);
    return text;
}

void send(const uint8_t* data, size_t size, int reliable) {
    if (size) net_transport_send(data, size, reliable);
}

void send_inputs() {
    NetInputPacket p{};
    p.frame = net_rollback_frame();
    p.ack = net_rollback_known(1 - s.local);
    const uint32_t known = net_rollback_known(s.local);
    p.first = std::max(s.peer_ack, net_rollback_first());
    if (p.first >= known) {
        // Everything is acknowledged: the last input again keeps the
        // clocks and the acknowledgements going.
        if (known == net_rollback_first()) return;
        p.first = known - 1;
    }
    p.count = std::min(known - p.first, NET_MAX_INPUTS);
    for (uint32_t i = 0; i < p.count; ++i) p.inputs[i] = net_rollback_input(s.local, p.first + i);
    p.stamp = stamp_now();
    if (s.have_stamp) {
        p.echo = s.last_stamp;
        p.held = static_cast<uint16_t>(std::min<uint64_t>(net_now_ms() - s.last_stamp_at, 0xFFFF));
    } else {
        p.echo = p.stamp;
        p.held = 0xFFFF;  // nothing to echo yet
    }
    uint8_t bytes[NET_INPUT_MAX_SIZE];
    send(bytes, net_write_input(bytes, sizeof bytes, p), 0);
    s.last_sent = net_now_ms();
}

// Between ticks (a window whose frames wait) the other side still hears
// from this one: inputs again every so often.
constexpr uint64_t KEEP_ALIVE_MS = 50;

std::string folder_path(const std::string& name) {
    if (s.setup.diagnosis_folder.empty()) return name;
    return s.setup.diagnosis_folder + "/" + name;
}

void write_state(uint32_t frame, int player, const uint8_t* data, size_t size) {
    const std::string path =
        folder_path("desync-frame" + frame_text(frame) + "-player" + std::to_string(player) + ".state");
    if (write_file_atomic(path.c_str(), data, size) == 0)
        std::fprintf(stderr, "The machine of player %d at frame %u is in %s\n", player, frame, path.c_str());
    else
        std::fprintf(stderr, "Could not write %s\n", path.c_str());
}

// The other side's machine after a mismatch, when it is a snapshot.
void keep_their_state(const NetPacket& p) {
    if (vx_state_verify(p.state, p.state_size) != 0) return;
    s.their_state.assign(p.state, p.state + p.state_size);
    s.their_state_frame = p.frame;
}

// Both sides' machines at the frame where they went apart: ours written
// and sent, theirs waited for (a short while) and written.
void went_apart(uint32_t frame) {
    fail(at_frame("The games went apart at frame %u", frame));
    const uint8_t* ours = nullptr;
    for (int i = 0; i < STATES_KEPT; ++i)
        if (s.kept_frame[i] == frame) ours = s.kept[i].data();
    if (!ours) return;
    std::vector<uint8_t> sealed(ours, ours + s.state_size);
    vx_state_seal(sealed.data(), sealed.size());
    write_state(frame, s.local + 1, sealed.data(), sealed.size());
    std::vector<uint8_t> packet(NET_STATE_HEADER + s.state_size);
    net_write_state_header(packet.data(), packet.size(), frame);
    std::memcpy(packet.data() + NET_STATE_HEADER, sealed.data(), sealed.size());
    send(packet.data(), packet.size(), 1);
    net_transport_flush();
    s.went_apart = 1;
    const uint64_t until = net_now_ms() + STATE_WAIT_MS;
    while (s.their_state_frame == UINT32_MAX && net_now_ms() < until) {
        const NetEvent ev = net_transport_poll(50);
        if (ev.kind == NET_EVENT_GONE) return;
        if (ev.kind != NET_EVENT_RECEIVED) continue;
        NetPacket p;
        if (net_packet_read(ev.data, ev.size, s.limits, p, nullptr) == 0 && p.type == NET_STATE) keep_their_state(p);
    }
    if (s.their_state_frame == frame)
        write_state(frame, 2 - s.local, s.their_state.data(), s.their_state.size());
}

void compare_hashes() {
    for (HashEntry& m : s.mine) {
        if (m.frame == UINT32_MAX) continue;
        for (HashEntry& t : s.theirs) {
            if (t.frame != m.frame) continue;
            ++s.info.hashes_compared;
            if (t.hash != m.hash) {
                went_apart(m.frame);
                return;
            }
            t.frame = UINT32_MAX;
            m.frame = UINT32_MAX;
            break;
        }
    }
}

// The engine's confirmed frames pass through here: every NET_HASH_EVERY-th
// is hashed, kept and sent.
void on_confirmed(uint32_t frame) {
    if (s.setup.hooks.confirmed) s.setup.hooks.confirmed(frame);
    if ((frame - net_rollback_first()) % NET_HASH_EVERY != NET_HASH_EVERY - 1) return;
    size_t size = 0;
    const uint8_t* state = net_rollback_state_after(frame, &size);
    if (!state) return;
    const uint64_t hash = vx_state_hash(state, size);
    const int k = static_cast<int>((frame / NET_HASH_EVERY) % STATES_KEPT);
    std::memcpy(s.kept[k].data(), state, size);
    s.kept_frame[k] = frame;
    HashEntry* slot = &s.mine[0];
    for (HashEntry& m : s.mine)
        if (m.frame == UINT32_MAX || m.frame < slot->frame) slot = &m;
    *slot = {frame, hash};
    uint8_t bytes[16];
    send(bytes, net_write_hash(bytes, sizeof bytes, frame, hash), 1);
}

void on_input(const NetInputPacket& p) {
    const uint32_t known_local = net_rollback_known(s.local);
    if (p.ack > known_local || p.ack < net_rollback_first()) {
        fail(tr("The other player sent inputs that do not fit the game (an acknowledgement out of range)"));
        return;
    }
    if (net_rollback_add_remote(p.first, p.inputs, p.count) != 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      tr("The other player sent inputs that do not fit the game (frames %u to %u, when %u to %u could "
                         "come)"),
                      p.first, p.first + p.count - 1, net_rollback_known(1 - s.local),
                      net_rollback_known(s.local) + NET_WINDOW + NET_MAX_DELAY + 1);
        fail(text);
        return;
    }
    s.peer_ack = std::max(s.peer_ack, p.ack);
    if (p.frame >= s.peer_frame) {
        s.peer_frame = p.frame;
        s.peer_frame_at = net_now_ms();
    }
    s.last_stamp = p.stamp;
    s.last_stamp_at = net_now_ms();
    s.have_stamp = 1;
    if (p.held != 0xFFFF) {
        const int sample = static_cast<uint16_t>(stamp_now() - p.echo - p.held);
        if (sample < 5000) s.rtt = s.rtt == 0 ? sample : 0.875 * s.rtt + 0.125 * sample;
    }
}

void on_hash(uint32_t frame, uint64_t hash) {
    if (frame < net_rollback_first()) return;
    HashEntry* slot = &s.theirs[0];
    for (HashEntry& t : s.theirs)
        if (t.frame == UINT32_MAX || t.frame < slot->frame) slot = &t;
    *slot = {frame, hash};
}

void handle(const NetEvent& ev) {
    if (ev.kind == NET_EVENT_GONE) {
        if (!s.peer_said_bye) fail(at_frame("The other player left at frame %u", net_rollback_confirmed()));
        return;
    }
    if (ev.kind != NET_EVENT_RECEIVED) return;
    s.last_heard = net_now_ms();
    NetPacket p;
    const char* why = "";
    if (net_packet_read(ev.data, ev.size, s.limits, p, &why) != 0) {
        fail(with_text("The other player sent a damaged packet (%s); the session ends", why));
        return;
    }
    switch (p.type) {
    case NET_INPUT: on_input(p.input); break;
    case NET_HASH: on_hash(p.frame, p.hash); break;
    case NET_BYE:
        s.peer_said_bye = 1;
        // Leaving, the other side held every input of ours it needed.
        s.peer_ack = std::max(s.peer_ack, std::min(p.frame, net_rollback_known(s.local)));
        // A session without an end (the window's) ends with the other
        // side's leaving.
        if (s.end_at == UINT32_MAX) {
            s.status = NET_FINISHED;
            s.message = tr("The other player left the game");
        }
        break;
    case NET_PAUSE: s.info.remote_paused = p.paused; break;
    case NET_STATE: keep_their_state(p); break;  // the other side found a mismatch first
    default: fail(tr("The other player sent a message out of place; the session ends")); break;
    }
}

void check_silence() {
    if (s.status == NET_RUNNING && net_now_ms() - s.last_heard > NET_SILENCE_MS)
        fail(at_frame("Nothing heard from the other player for 3 seconds; the session ends at frame %u",
                      net_rollback_confirmed()));
}

// One event or none within `wait_ms`; the fields follow.
NetEvent wait_event(uint64_t until) {
    const uint64_t now = net_now_ms();
    return net_transport_poll(static_cast<int>(now < until ? std::min<uint64_t>(until - now, 100) : 0));
}

// Whether the player still wants to wait for the session to begin.
bool still_waiting() { return !s.setup.keep_waiting || s.setup.keep_waiting(); }

int handshake_fail(std::string& why, const std::string& text) {
    why = text;
    net_transport_close(300);
    return -1;
}

// The next session message within the deadline, read and checked.
int next_message(uint64_t until, NetPacket& p, std::string& why) {
    while (net_now_ms() < until) {
        if (!still_waiting()) {
            why = tr("Online game cancelled");
            return -1;
        }
        const NetEvent ev = wait_event(until);
        if (ev.kind == NET_EVENT_GONE) {
            why = tr("The other player left before the game began");
            return -1;
        }
        if (ev.kind != NET_EVENT_RECEIVED) continue;
        const char* reason = "";
        if (net_packet_read(ev.data, ev.size, s.limits, p, &reason) != 0) {
            why = with_text("The other player sent a damaged packet (%s)", reason);
            return -1;
        }
        if (p.type == NET_INPUT) continue;  // the host's first inputs may come before READY is seen
        return 0;
    }
    why = tr("The other player did not answer in time");
    return -1;
}

// One frame of delay while the round trip is under about one frame each
// way, two beyond that.
int choose_delay(uint32_t rtt_ms) { return rtt_ms < 34 ? 1 : 2; }

}  // namespace

namespace {

int parse_port(const char* text, uint16_t& port) {
    if (!*text) return -1;
    uint32_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        v = v * 10 + static_cast<uint32_t>(*p - '0');
        if (v > 65535) return -1;
    }
    if (v == 0) return -1;
    port = static_cast<uint16_t>(v);
    return 0;
}

}  // namespace

int net_parse_address(const char* text, std::string& address, uint16_t& port) {
    if (!text || !*text) return -1;
    const char* colon = std::strrchr(text, ':');
    if (!colon) {
        address = text;
        port = NET_DEFAULT_PORT;
        return 0;
    }
    if (colon == text || parse_port(colon + 1, port) != 0) return -1;
    address.assign(text, static_cast<size_t>(colon - text));
    return 0;
}

int net_parse_target(const char* text, int& hosting, std::string& address, uint16_t& port) {
    if (!text) return -1;
    if (std::strncmp(text, "host:", 5) == 0) {
        hosting = 1;
        address.clear();
        return parse_port(text + 5, port);
    }
    if (std::strncmp(text, "join:", 5) == 0) {
        hosting = 0;
        const char* colon = std::strrchr(text + 5, ':');
        if (!colon) return -1;
        return net_parse_address(text + 5, address, port);
    }
    return -1;
}

NetHello net_hello_here() {
    NetHello h{};
    h.protocol = NET_PROTOCOL;
    std::snprintf(h.version, sizeof h.version, "%s", TARN_VERSION);
    std::memcpy(h.program, vx_roms.program_sha256, sizeof h.program);
    std::memcpy(h.bios, vx_roms.bios_digest, sizeof h.bios);
    h.state_size = static_cast<uint32_t>(vx_state_size());
    h.dip = vx.inputs.dip;
    return h;
}

std::string net_hello_compare(const NetHello& mine, const NetHello& theirs) {
    auto onoff = [](int v) { return tr(v ? "on" : "off"); };
    // Each difference as "what (this here, that there)", in the player's language.
    char text[256];
    auto differ = [&](const char* format, const std::string& here, const std::string& there) {
        std::snprintf(text, sizeof text, tr(format), here.c_str(), there.c_str());
        return std::string(text);
    };
    if (mine.protocol != theirs.protocol || std::strncmp(mine.version, theirs.version, NET_VERSION_TEXT) != 0 ||
        mine.state_size != theirs.state_size) {
        const std::string here(mine.version, strnlen(mine.version, 15)), there(theirs.version, strnlen(theirs.version, 15));
        return differ("The other player runs another version of the program (%s here, %s there)", here, there);
    }
    if (std::memcmp(mine.program, theirs.program, sizeof mine.program) != 0)
        return differ("The other player has other game files (program %s here, %s there)", hex(mine.program, 4),
                      hex(theirs.program, 4));
    if (std::memcmp(mine.bios, theirs.bios, sizeof mine.bios) != 0)
        return differ("The other player has another BIOS (%s here, %s there)", hex(mine.bios, 4), hex(theirs.bios, 4));
    if (mine.turbo || theirs.turbo) {
        // As the Game settings name it: Slowdown, Original or Off (x2, x4).
        auto slowdown = [](int turbo) {
            char text[48];
            if (turbo == 0) return std::string(tr("Original"));
            std::snprintf(text, sizeof text, tr("Off (x%d)"), 1 << (turbo & 3));
            return std::string(text);
        };
        return differ("Network play needs Slowdown on Original on both sides (%s here, %s there)",
                      slowdown(mine.turbo), slowdown(theirs.turbo));
    }
    if (mine.cheats || theirs.cheats)
        return differ("Network play needs cheats off on both sides (%s here, %s there)", onoff(mine.cheats),
                      onoff(theirs.cheats));
    if (mine.dip != theirs.dip) {
        char here[8], there[8];
        std::snprintf(here, sizeof here, "%02X", mine.dip);
        std::snprintf(there, sizeof there, "%02X", theirs.dip);
        return differ("The DIP switches differ (%s here, %s there)", here, there);
    }
    if (mine.blood != theirs.blood)
        return differ("The blood setting differs (%s here, %s there)", onoff(mine.blood), onoff(theirs.blood));
    // The host's calendar goes with its machine; two dates asked for must
    // be the same.
    if (mine.date_given && theirs.date_given && std::memcmp(mine.date, theirs.date, sizeof mine.date) != 0)
        return differ("The calendars differ (%s here, %s there)", date_text(mine), date_text(theirs));
    return "";
}

int net_session_open(const NetSetup& setup, std::string& why) {
    s = Session{};
    s.setup = setup;
    s.local = setup.hosting ? 0 : 1;
    s.state_size = vx_state_size();
    s.limits.state_size = s.state_size;
    s.info.player = s.local + 1;
    if (!net_transport_available()) {
        why = tr("This build has no network play");
        return -1;
    }
    const int r = setup.hosting ? net_transport_listen(setup.port, why)
                                : net_transport_connect(setup.address.c_str(), setup.port, why);
    if (r != 0) return -1;
    const uint64_t until = net_now_ms() + setup.wait_ms;
    for (;;) {
        if (net_now_ms() >= until)
            return handshake_fail(why, setup.hosting ? std::string(tr("Nobody joined in time"))
                                                     : with_text("Could not reach %s",
                                                                 setup.address + ":" + std::to_string(setup.port)));
        if (!still_waiting()) return handshake_fail(why, tr("Online game cancelled"));
        const NetEvent ev = wait_event(until);
        if (ev.kind == NET_EVENT_CONNECTED) break;
        // A joiner who came before the host was there tries again, for as
        // long as it waits.
        if (ev.kind == NET_EVENT_GONE && !setup.hosting) {
            net_transport_close(0);
            if (net_transport_connect(setup.address.c_str(), setup.port, why) != 0) return -1;
        }
    }
    // The host greets first and the joiner answers, which gives the host
    // a round trip to choose the input delay by. Both judge the greetings
    // the same way.
    uint8_t hello[NET_HELLO_SIZE];
    const size_t hello_size = net_write_hello(hello, sizeof hello, setup.hello);
    const uint64_t greeted = net_now_ms();
    if (setup.hosting) {
        send(hello, hello_size, 1);
        net_transport_flush();
    }
    const uint64_t answer_by = net_now_ms() + 15000;
    NetPacket p;
    if (next_message(answer_by, p, why) != 0) return handshake_fail(why, why);
    if (p.type != NET_HELLO) return handshake_fail(why, tr("The other player did not greet first"));
    if (!setup.hosting) {
        send(hello, hello_size, 1);
        net_transport_flush();
    }
    if (std::string differs = net_hello_compare(setup.hello, p.hello); !differs.empty())
        return handshake_fail(why, differs);

    const uint32_t first = static_cast<uint32_t>(vx.frame_counter);
    int delay = setup.input_delay;
    if (setup.hosting) {
        if (delay < 0) delay = choose_delay(static_cast<uint32_t>(net_now_ms() - greeted));
        // The starting machine, with the backup RAM, checked on arrival
        // like any snapshot file.
        std::vector<uint8_t> start(NET_START_HEADER + s.state_size);
        net_write_start_header(start.data(), start.size(), first, setup.hello.program, static_cast<uint8_t>(delay));
        vx_state_save_into(start.data() + NET_START_HEADER, s.state_size);
        send(start.data(), start.size(), 1);
        net_transport_flush();
        if (next_message(answer_by + 30000, p, why) != 0) return handshake_fail(why, why);
        if (p.type != NET_READY || p.frame != first) return handshake_fail(why, tr("The other player did not load the game"));
    } else {
        if (next_message(answer_by + 30000, p, why) != 0) return handshake_fail(why, why);
        if (p.type != NET_START) return handshake_fail(why, tr("The other player did not send the starting machine"));
        if (std::memcmp(p.program, setup.hello.program, sizeof p.program) != 0)
            return handshake_fail(why, tr("The starting machine is of another game program"));
        if (vx_state_load(p.state, p.state_size) != 0)
            return handshake_fail(why, with_text("The starting machine does not load: %s", vx_state_error()));
        if (delay < 0) delay = p.delay;
        uint8_t ready[8];
        send(ready, net_write_frame(ready, sizeof ready, NET_READY, static_cast<uint32_t>(vx.frame_counter)), 1);
        net_transport_flush();
    }

    s.status = NET_RUNNING;
    s.open = 1;
    s.info.delay = std::min(delay, NET_MAX_DELAY);
    s.rtt = net_transport_rtt();
    s.last_heard = net_now_ms();
    for (std::vector<uint8_t>& k : s.kept) k.resize(s.state_size);
    std::fill(std::begin(s.kept_frame), std::end(s.kept_frame), UINT32_MAX);
    NetRollbackHooks hooks = setup.hooks;
    hooks.confirmed = on_confirmed;
    net_rollback_start(s.local, hooks);
    s.peer_ack = net_rollback_first();
    s.peer_frame = net_rollback_first();
    s.peer_frame_at = net_now_ms();
    return 0;
}

NetStatus net_session_pump(int wait_ms) {
    if (s.status != NET_RUNNING) return s.status;
    const uint64_t until = net_now_ms() + static_cast<uint64_t>(std::max(wait_ms, 0));
    do {
        const NetEvent ev = wait_event(until);
        handle(ev);
        if (ev.kind == NET_EVENT_NONE) break;
    } while (s.status == NET_RUNNING && net_now_ms() < until);
    // Whatever else has come is taken at once.
    for (int i = 0; i < 256 && s.status == NET_RUNNING; ++i) {
        const NetEvent ev = net_transport_poll(0);
        if (ev.kind == NET_EVENT_NONE) break;
        handle(ev);
    }
    if (s.status == NET_RUNNING && net_now_ms() - s.last_sent >= KEEP_ALIVE_MS) {
        send_inputs();
        net_transport_flush();
    }
    check_silence();
    return s.status;
}

NetStatus net_session_tick() {
    if (net_session_pump(0) != NET_RUNNING) return s.status;
    ++s.info.ticks;
    ++s.ticks_since_skip;
    if (s.paused || s.info.remote_paused) {
        send_inputs();
        net_transport_flush();
        return s.status;
    }
    const uint32_t frame = net_rollback_frame();
    // This side's inputs, `delay` frames ahead of the frame that runs.
    const uint32_t want = std::min(frame + static_cast<uint32_t>(s.info.delay) + 1, s.end_at);
    while (net_rollback_known(s.local) < want) {
        const uint32_t f = net_rollback_known(s.local);
        net_rollback_add_local(s.setup.sample_local ? s.setup.sample_local(f) : 0);
    }

    // How far this side runs ahead of the other: its last reported frame
    // moved on by the time since, and by half the round trip.
    if (s.setup.hz > 0) {
        const double frame_ms = 1000.0 / s.setup.hz;
        const double remote_now =
            s.peer_frame + (s.rtt / 2 + static_cast<double>(net_now_ms() - s.peer_frame_at)) / frame_ms;
        const double ahead = static_cast<double>(frame) - remote_now;
        s.advantage = 0.9 * s.advantage + 0.1 * ahead;
    }
    if (frame >= s.end_at) {
        net_rollback_settle();
    } else if (s.setup.hz > 0 && s.advantage >= 1.0 && s.ticks_since_skip >= 8 && frame > net_rollback_first()) {
        // The side ahead leaves a frame out now and then, so that the
        // other catches up and rollbacks stay short.
        ++s.info.skipped;
        s.ticks_since_skip = 0;
        s.advantage -= 1.0;
        net_rollback_settle();
    } else if (net_rollback_advance() != 0) {
        ++s.info.stalled;
        net_rollback_settle();
    }
    send_inputs();
    net_transport_flush();
    compare_hashes();

    if (s.status == NET_RUNNING && s.end_at != UINT32_MAX && net_rollback_confirmed() >= s.end_at &&
        s.peer_ack >= s.end_at) {
        s.status = NET_FINISHED;
    }
    s.info.rtt_ms = static_cast<uint32_t>(s.rtt + 0.5);
    net_transport_sim_counts(s.info.lost, s.info.duplicated);
    return s.status;
}

void net_session_end_at(uint32_t frame) { s.end_at = frame; }

void net_session_pause(int paused) {
    if (s.paused == paused) return;
    s.paused = paused;
    uint8_t bytes[4];
    send(bytes, net_write_pause(bytes, sizeof bytes, static_cast<uint8_t>(paused)), 1);
    net_transport_flush();
}

void net_session_close() {
    // A goodbye says this side leaves on purpose, holding every input it
    // needed; a session that failed just leaves, which the other side sees
    // as such.
    if (s.status != NET_FAILED && net_transport_connected()) {
        uint8_t bye[8];
        send(bye, net_write_frame(bye, sizeof bye, NET_BYE, net_rollback_confirmed()), 1);
    }
    // After a mismatch this side's machine is still on its way.
    net_transport_close(s.status != NET_FAILED || s.went_apart ? 2000 : 0);
    net_rollback_stop();
    s.open = 0;
    for (std::vector<uint8_t>& k : s.kept) {
        k.clear();
        k.shrink_to_fit();
    }
    s.their_state.clear();
    s.their_state.shrink_to_fit();
}

int net_session_running() { return s.open; }

const std::string& net_session_message() { return s.message; }
const NetSessionInfo& net_session_info() { return s.info; }

uint32_t net_vanish_frame() {
    const char* text = env_text("QW_NET_VANISH");
    if (!text) return 0;
    const long v = std::strtol(text, nullptr, 10);
    return v > 0 && v < static_cast<long>(NET_MAX_FRAME) ? static_cast<uint32_t>(v) : 0;
}

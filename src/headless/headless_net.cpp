#include "headless/headless_net.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/board.h"
#include "board/bus.h"
#include "board/sound.h"
#include "board/timing.h"
#include "board/video.h"
#include "files/output.h"
#include "files/romset.h"
#include "files/syspath.h"
#include "features/fingerprint.h"
#include "headless/headless.h"
#include "headless/headless_input.h"
#include "headless/headless_output.h"
#include "net/net_rollback.h"
#include "net/net_session.h"
#include "net/net_transport.h"

namespace {

// The fingerprint lines of each frame as it last ran, written once the
// frame is confirmed. Indexed by frame within the engine's input ring,
// which no unconfirmed frame outruns.
struct FrameLines {
    std::string text;
    uint64_t acks_before = 0;  // vertical-blank acknowledgements before the frame
};

FrameLines lines[NET_INPUT_RING];
// The running count of vertical-blank acknowledgements, numbered into the fingerprint lines;
// before_frame winds it back on rollbacks.
uint64_t acks = 0;
uint32_t running = 0;
int last_replay = 0;
uint32_t last_frame = 0;
OutputFile fingerprint_out;
FILE* fingerprint_file = nullptr;
uint32_t desync_frame = 0;  // QW_NET_DESYNC: this side's machine is spoiled after it

// Appends to the slot of the frame now running, so that lines from a run that a rollback replaces
// are cleared with that slot.
void capture_vblank() {
    char text[192];
    fingerprint_vblank_text(text, sizeof text, ++acks);
    lines[running % NET_INPUT_RING].text.append(text);
}

void before_frame(uint32_t frame, int replay) {
    FrameLines& l = lines[frame % NET_INPUT_RING];
    // A rollback starts from the count the frame first started with.
    if (replay && (!last_replay || frame != last_frame + 1)) acks = l.acks_before;
    l.acks_before = acks;
    l.text.clear();
    running = frame;
    last_replay = replay;
    last_frame = frame;
    if (fingerprint_file) vx_on_vblank_ack = capture_vblank;
}

void after_frame(uint32_t frame, int) {
    // Zero leaves this off. Otherwise one RAM byte is xored with 0x5A every time that frame runs,
    // replays included, so this side's state stops matching the other side's.
    if (desync_frame && frame == desync_frame) vx.ram[0xFF00] ^= 0x5A;
    if (!fingerprint_file) return;
    char text[192];
    fingerprint_frame_text(text, sizeof text, frame);
    lines[frame % NET_INPUT_RING].text.append(text);
}

void confirmed(uint32_t frame) {
    if (!fingerprint_file) return;
    const std::string& text = lines[frame % NET_INPUT_RING].text;
    // After a failed write the file is abandoned and fingerprint_file is cleared, so no later
    // frame is written.
    if (std::fwrite(text.data(), 1, text.size(), fingerprint_file) != text.size()) {
        output_abandon(fingerprint_out);
        fingerprint_file = nullptr;
        could_not_write(fingerprint_out.target);
    }
}

// The script's inputs as this side's player: the stick and buttons, and
// start, select and coin whichever player's words name them.
uint16_t sample(uint32_t frame) {
    const uint64_t bits = script_bits(frame);
    // Folds bits 8-10 (start1/select1/coin1) and bits 16-18 (start2/select2/coin2) into one byte.
    // A script's start2 therefore presses this side's start as start1 does.
    return net_input_word(static_cast<uint8_t>(bits), static_cast<uint8_t>((bits >> 8) | (bits >> 16)));
}

double ticks_per_second() {
    const char* text = env_text("QW_HZ");
    if (!text) return 60.0;
    const double v = std::strtod(text, nullptr);
    // An unparsable QW_HZ (strtod gives 0), or one that is negative or above 1000, gives 0.
    return v > 0 && v <= 1000 ? v : 0.0;  // 0: as fast as the inputs allow
}

int input_delay(int& out) {
    out = -1;
    const char* text = env_text("QW_NET_DELAY");
    if (!text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be a decimal number in range, so "3x" and "-1" are refused.
    if (end == text || *end || v < 0 || v > NET_MAX_DELAY) {
        std::fprintf(stderr, "QW_NET_DELAY: the input delay is 0 to %d frames\n", NET_MAX_DELAY);
        return 2;
    }
    out = static_cast<int>(v);
    return 0;
}

}  // namespace

int headless_net_run(const HeadlessNetOptions& options) {
    NetSetup setup;
    if (net_parse_target(options.netplay, setup.hosting, setup.address, setup.port) != 0) {
        std::fprintf(stderr, "--netplay takes host:PORT or join:ADDRESS:PORT\n");
        return 2;
    }
    // A player of 0 means none was asked for; any other must match this side's role.
    if (options.player && options.player != (setup.hosting ? 1 : 2)) {
        std::fprintf(stderr, "The host plays player 1 and the joiner player 2\n");
        return 2;
    }
    if (options.inputs) {
        std::fprintf(stderr, "Network play takes this side's inputs from --script\n");
        return 2;
    }
    if (!net_transport_available()) {
        std::fprintf(stderr, "This build has no network play\n");
        return 2;
    }
    if (input_delay(setup.input_delay) != 0) return 2;
    if (options.script && read_script(options.script) != 0) return 2;
    if (const char* text = env_text("QW_NET_DESYNC")) desync_frame = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    const uint32_t vanish = net_vanish_frame();

    setup.hello = net_hello_here();
    setup.hello.blood = vx_forced_read[0].enabled ? 1 : 0;
    setup.hello.turbo = static_cast<uint8_t>(std::max(options.turbo, 0));
    // The cheats' switches and the diagnostics' pokes change the game.
    for (const char* name : {"QW_CHEAT", "QW_POKE", "QW_DIPS", "QW_DEVMODE", "QW_START_MISSION", "QW_MISSION_ONCE"})
        if (env_text(name)) setup.hello.cheats = 1;
    setup.hello.date_given = options.date_given ? 1 : 0;
    for (int i = 0; i < 7; ++i) setup.hello.date[i] = static_cast<int16_t>(options.date[i]);
    setup.hz = ticks_per_second();
    setup.diagnosis_folder = options.output ? options.output : "";
    setup.sample_local = sample;
    setup.hooks.before_frame = before_frame;
    setup.hooks.after_frame = after_frame;
    setup.hooks.confirmed = confirmed;
    // A wait given in milliseconds; an unparsable value reads as 0.
    if (const char* wait = env_text("QW_NET_WAIT")) setup.wait_ms = std::strtoull(wait, nullptr, 10);

    std::string why;
    if (setup.hosting) std::printf("Waiting for the other player on port %u\n", setup.port);
    std::fflush(stdout);
    if (net_session_open(setup, why) != 0) {
        std::fprintf(stderr, "Network play: %s\n", why.c_str());
        // The ROMs are freed on this early return as they are at the normal end.
        vx_roms_free(vx_roms);
        return 1;
    }
    if (options.fingerprints) {
        if (output_open(fingerprint_out, options.fingerprints) == 0) {
            fingerprint_file = fingerprint_out.file;
            vx_on_vblank_ack = capture_vblank;
        } else {
            could_not_write(options.fingerprints);
        }
    }
    const uint32_t first = static_cast<uint32_t>(vx.frame_counter);
    const uint32_t end = first + static_cast<uint32_t>(options.frames);
    net_session_end_at(end);

    // The tick period in milliseconds. For example, at 60 Hz it is about 16.67. A rate of 0 gives
    // no pacing.
    const double period = setup.hz > 0 ? 1000.0 / setup.hz : 0.0;
    double next = static_cast<double>(net_now_ms());
    NetStatus status = NET_RUNNING;
    while (status == NET_RUNNING) {
        const double now = static_cast<double>(net_now_ms());
        if (period > 0 && now < next) {
            // Ahead of schedule, the session is pumped with a timeout up to the next tick; the +1
            // makes up for the cut fraction.
            status = net_session_pump(static_cast<int>(next - now) + 1);
            continue;
        }
        // When more than 100 ms behind, the schedule restarts from now rather than running
        // catch-up ticks in a burst. With next 1000 and a period of 16.67: at now 1150, next
        // becomes 1150; at now 1050, next becomes 1016.67.
        next = period > 0 && now > next + 100 ? now : next + period;
        const uint32_t before = net_rollback_frame();
        status = net_session_tick();
        // The sound samples of each tick are dropped, since nothing here writes them.
        drain_discard();
        if (vanish && net_rollback_frame() >= vanish) {
            // A pulled cable: no goodbye, no files closed.
            std::fflush(stdout);
            std::_Exit(3);
        }
        // When unpaced and no frame advanced, the session is pumped for 1 ms instead of spinning.
        if (period == 0 && status == NET_RUNNING && net_rollback_frame() == before) status = net_session_pump(1);
    }

    const NetSessionInfo& info = net_session_info();
    const NetRollbackStats& stats = net_rollback_stats();
    std::printf("netplay: player %d, %u frames confirmed, input delay %d, round trip %u ms\n", info.player,
                net_rollback_confirmed() - first, info.delay, info.rtt_ms);
    std::printf("rollbacks: %llu (frames run again %llu, longest %u), frames skipped %llu, waits %llu, "
                "hashes compared %llu\n",
                static_cast<unsigned long long>(stats.rollbacks), static_cast<unsigned long long>(stats.frames_replayed),
                stats.longest, static_cast<unsigned long long>(info.skipped),
                static_cast<unsigned long long>(info.stalled), static_cast<unsigned long long>(info.hashes_compared));
    if (info.lost || info.duplicated)
        std::printf("simulated network: %llu packets lost, %llu sent twice\n",
                    static_cast<unsigned long long>(info.lost), static_cast<unsigned long long>(info.duplicated));
    const bool ok = status == NET_FINISHED;
    if (!ok) std::fprintf(stderr, "%s\n", net_session_message().c_str());
    net_session_close();
    vx_on_vblank_ack = nullptr;
    if (fingerprint_file) {
        fingerprint_file = nullptr;
        // The confirmed frames are kept, also when the session ended early.
        if (output_finish(fingerprint_out) != 0) could_not_write(fingerprint_out.target);
    }
    std::fflush(stdout);
    vx_roms_free(vx_roms);
    // A write failure recorded earlier gives 1 even when the session finished.
    if (output_failed) return 1;
    return ok ? 0 : 1;
}

#include "frontend/record.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/bus.h"
#include "board/rtc.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "features/events.h"
#include "features/fingerprint.h"
#include "features/session.h"
#include "files/fileio.h"
#include "files/output.h"
#include "settings/settings.h"
#include "text/tr.h"

namespace {

// Room for some thirty thousand input changes before the log text grows.
constexpr size_t LOG_RESERVE = 1u << 20;
// The log is rewritten at most this often while a recording runs.
constexpr uint64_t WRITE_INTERVAL_NS = 5000000000ull;

bool active = false;
std::string path;
std::string origin;  // the comment line saying where the session started
std::string replay_options;  // what else the replay needs to start the same way
std::string text;    // the "E" lines so far
uint64_t first_frame = 0;
uint64_t next_frame = 0;
uint8_t last[5] = {};
bool have_last = false;
bool dirty = false;
bool write_failed = false;  // told the player already
uint64_t next_write = 0;

OutputFile fingerprint_out;
FILE* fingerprint_file = nullptr;
uint64_t vblank_acks = 0;

void vblank_line() {
    if (fingerprint_file) fingerprint_vblank_line(fingerprint_file, ++vblank_acks);
}

void write_log() {
    const uint64_t frames = next_frame - first_frame;
    char header[512];
    std::snprintf(header, sizeof header,
                  "# tarn input log: replay with --headless --inputs FILE --frames %llu%s\n%s"
                  "# frames %llu to %llu\n",
                  static_cast<unsigned long long>(frames), replay_options.c_str(), origin.c_str(),
                  static_cast<unsigned long long>(first_frame),
                  static_cast<unsigned long long>(frames ? next_frame - 1 : first_frame));
    std::string whole = header;
    whole += text;
    if (write_file_atomic(path.c_str(), whole) != 0) {
        if (!write_failed) {
            std::fprintf(stderr, "Could not write the input recording %s\n", path.c_str());
            fe_notify(tr("Could not write the recording %s"), path.c_str());
        }
        write_failed = true;
        return;
    }
    dirty = false;
}

const char* base_name(const std::string& p) {
    const size_t at = p.find_last_of("/\\");
    return at == std::string::npos ? p.c_str() : p.c_str() + at + 1;
}

int from_bcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

// The calendar chip's time as the --date option that starts a replay's
// calendar at the same second.
std::string calendar_option() {
    char text[64];
    std::snprintf(text, sizeof text, " --date %d-%d-%d-%d-%d-%d-%d", 2000 + from_bcd(rtc.year), rtc.month_weekday >> 4,
                  from_bcd(rtc.day), from_bcd(rtc.hours), from_bcd(rtc.minutes), from_bcd(rtc.seconds),
                  rtc.month_weekday & 0x0F);
    return text;
}

int save_snapshot(const std::string& file) {
    size_t size = 0;
    uint8_t* state = vx_state_save(&size);
    const int saved = state ? write_file_atomic(file.c_str(), state, size) : -1;
    std::free(state);
    if (saved != 0) {
        std::fprintf(stderr, "Could not write the recording's snapshot %s\n", file.c_str());
        fe_notify(tr("Could not write the recording %s"), base_name(file));
    }
    return saved;
}

}  // namespace

void record_port_bytes(uint8_t out[5]) {
    const BoardInputs& in = vx.inputs;
    out[0] = static_cast<uint8_t>(~in.player[0]);
    out[1] = static_cast<uint8_t>(~in.player[1]);
    // Start and select of both players, active-low.
    out[2] = static_cast<uint8_t>(0xFF & ~((in.control[0] & 3) | ((in.control[1] & 3) << 2)));
    // The status port's input bits: the two coin slots (active-low) over
    // the fixed high bits.
    out[3] = static_cast<uint8_t>(0x1C | ((in.control[0] & 4) ? 0 : 1) | ((in.control[1] & 4) ? 0 : 2));
    out[4] = in.test_port;
}

void record_start(const char* file, const char* snapshot, const char* started_from) {
    if (active) record_stop();
    path = file;
    // The replay starts with empty backup RAM: when the player's has
    // something in it, or the session began from a snapshot (the backup RAM
    // file was loaded over it), the machine as it is now goes beside the log.
    std::string own_snapshot;
    bool told = false;
    const bool backup_used =
        std::any_of(std::begin(vx.backup_ram), std::end(vx.backup_ram), [](uint8_t b) { return b != 0; });
    if (!snapshot && (started_from || backup_used)) {
        own_snapshot = path + ".state";
        if (save_snapshot(own_snapshot) == 0)
            snapshot = own_snapshot.c_str();
        else
            told = true;  // the log in the same place will not do better
    }
    origin = snapshot ? std::string("# snapshot ") + snapshot + " (replay it with QW_LOAD_STATE)\n"
                      : std::string("# from power-on\n");
    if (started_from) origin += std::string("# the session started from the snapshot ") + started_from + "\n";
    // From power-on the replay needs the calendar's start (a snapshot
    // carries it), and in any case the blood setting the game is made to
    // read.
    replay_options.clear();
    if (!snapshot && vx.frame_counter == session.power_on_frame) replay_options = calendar_option();
    if (vx_forced_read[0].enabled) replay_options += " --blood";
    text.clear();
    text.reserve(LOG_RESERVE);
    first_frame = next_frame = vx.frame_counter;
    have_last = false;
    write_failed = told;
    active = true;
    dirty = true;
    next_write = SDL_GetTicksNS() + WRITE_INTERVAL_NS;
    write_log();
}

int record_stop() {
    if (!active) return 0;
    write_log();
    active = false;
    text.clear();
    text.shrink_to_fit();
    return write_failed ? -1 : 0;
}

bool record_active() { return active; }

void record_toggle() {
    if (active) {
        const bool ok = !write_failed;
        const std::string name = base_name(path);
        record_stop();
        if (ok) fe_notify(tr("Recording saved: %s"), name.c_str());
        return;
    }
    const std::string folder = pref_file("recordings");
    SDL_CreateDirectory(folder.c_str());
    SDL_Time now = 0;
    SDL_DateTime t{};
    SDL_GetCurrentTime(&now);
    SDL_TimeToDateTime(now, &t, true);
    char stem[64];
    std::snprintf(stem, sizeof stem, "rec_%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string base = folder + "/" + stem;
    // Never over an earlier recording of the same second.
    for (int n = 2; SDL_GetPathInfo((base + ".txt").c_str(), nullptr) && n < 100; ++n)
        base = folder + "/" + stem + "_" + std::to_string(n);
    const std::string state_path = base + ".state";
    if (save_snapshot(state_path) != 0) return;
    record_start((base + ".txt").c_str(), state_path.c_str());
    if (!write_failed) fe_notify(tr("Recording inputs: %s"), base_name(path));
}

void record_tick(uint64_t now) {
    if (!active || !dirty || write_failed || now < next_write) return;
    next_write = now + WRITE_INTERVAL_NS;
    write_log();
}

int record_fingerprints_open(const char* file) {
    record_fingerprints_close();
    if (output_open(fingerprint_out, file) != 0) return -1;
    fingerprint_file = fingerprint_out.file;
    vblank_acks = 0;
    vx_on_vblank_ack = vblank_line;
    return 0;
}

int record_fingerprints_close() {
    if (!fingerprint_file) return 0;
    fingerprint_file = nullptr;
    if (vx_on_vblank_ack == vblank_line) vx_on_vblank_ack = nullptr;
    if (output_finish(fingerprint_out) == 0) return 0;
    std::fprintf(stderr, "Could not write %s\n", fingerprint_out.target.c_str());
    return -1;
}

void record_before_frame() {
    if (!active) return;
    if (vx.frame_counter != next_frame) {
        // A reset or a loaded state moved the board's clock: the log cannot
        // replay what follows, so it ends here.
        record_stop();
        fe_notify("%s", tr("Recording stopped: the game was reset or loaded"));
        return;
    }
    uint8_t ports[5];
    record_port_bytes(ports);
    if (!have_last || std::memcmp(ports, last, sizeof last) != 0) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "E %llu %02X %02X %02X %02X %02X\n",
                                    static_cast<unsigned long long>(vx.frame_counter), ports[0], ports[1], ports[2],
                                    ports[3], ports[4]);
        text.append(line, static_cast<size_t>(n));
        std::memcpy(last, ports, sizeof last);
        have_last = true;
    }
    ++next_frame;
    dirty = true;
}

void record_after_frame() {
    if (fingerprint_file) fingerprint_frame_lines(fingerprint_file, vx.frame_counter - 1);
}

const std::string& record_text() { return text; }

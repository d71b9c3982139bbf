// The headless runner: plays the board for a fixed number of frames with no
// window, fed by a script or a recorded input log, and writes what automated
// comparison needs (screenshots, RAM dumps, a WAV file, fingerprints).
#include "headless/headless.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/options.h"
#include "board/board.h"
#include "board/bus.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "features/actions.h"
#include "features/profile.h"
#include "features/progress.h"
#include "features/records.h"
#include "ui/sounds.h"
#include "files/romset.h"

namespace {

struct ScriptSpan {
    uint64_t first;
    uint64_t last;
    uint64_t bits;
};

struct RawRecord {
    uint8_t port[5];  // player 1, player 2, control, status, test
    uint8_t present;
};

struct TimedChange {
    int64_t time;
    int port;
    uint8_t value;
};

std::vector<ScriptSpan> spans;
std::vector<RawRecord> raw_table;
std::vector<TimedChange> changes;
size_t next_change = 0;
bool have_input_log = false;

FILE* wav = nullptr;
const char* wav_path = nullptr;
uint64_t wav_samples = 0;
FILE* fingerprint_file = nullptr;
uint64_t vblank_acks = 0;

constexpr uint32_t FNV_OFFSET = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 16777619u;
constexpr int SAMPLE_RATE = 55555;
constexpr size_t DRAIN_BLOCK = 4096;

uint32_t fnv1a(uint32_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * FNV_PRIME;
    return h;
}

uint32_t ram_hash() { return fnv1a(FNV_OFFSET, vx.ram, sizeof vx.ram); }

// The current palette bank with each colour high byte first.
uint32_t palette_hash() {
    uint32_t h = FNV_OFFSET;
    const uint16_t* bank = vx.palette + (vx.palette_bank & 1) * 4096;
    for (int i = 0; i < 4096; ++i) {
        const uint8_t pair[2] = {static_cast<uint8_t>(bank[i] >> 8), static_cast<uint8_t>(bank[i])};
        h = fnv1a(h, pair, 2);
    }
    return h;
}

uint64_t frame_hash() {
    uint64_t h = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(vx.frame);
    for (size_t i = 0; i < sizeof vx.frame; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = h * 31 + word;
    }
    return h;
}

// Little-endian fields of the WAV and BMP headers.
void put_le(uint8_t* at, int bytes, uint32_t value) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void write_wav_header(FILE* f, uint64_t samples) {
    const uint32_t data = static_cast<uint32_t>(samples * 4);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put_le(h + 4, 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le(h + 16, 4, 16);
    put_le(h + 20, 2, 1);
    put_le(h + 22, 2, 2);
    put_le(h + 24, 4, SAMPLE_RATE);
    put_le(h + 28, 4, SAMPLE_RATE * 4);
    put_le(h + 32, 2, 4);
    put_le(h + 34, 2, 16);
    std::memcpy(h + 36, "data", 4);
    put_le(h + 40, 4, data);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, f);
    std::fseek(f, 0, SEEK_END);
}

// Drains every ready sample, handing each block to `sink`.
template <typename Sink>
void drain_samples(Sink&& sink) {
    int16_t block[DRAIN_BLOCK * 2];
    for (;;) {
        const size_t n = vx_audio_read(block, DRAIN_BLOCK);
        if (n == 0) break;
        sink(block, n);
        if (n < DRAIN_BLOCK) break;
    }
}

void drain_discard() {
    drain_samples([](const int16_t*, size_t) {});
}

// Frame lists: unsigned decimals separated by single commas; reading stops
// at the first item that is not a number.
std::vector<uint64_t> parse_frame_list(const char* text) {
    std::vector<uint64_t> frames;
    if (!text) return frames;
    const char* p = text;
    while (*p >= '0' && *p <= '9') {
        uint64_t v = 0;
        while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<uint64_t>(*p++ - '0');
        frames.push_back(v);
        if (*p != ',') break;
        ++p;
    }
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

bool listed(const std::vector<uint64_t>& frames, uint64_t f) {
    return std::binary_search(frames.begin(), frames.end(), f);
}

struct ScriptWord {
    const char* word;
    const char* other;
    int bit;
};

constexpr ScriptWord SCRIPT_WORDS[] = {
    {"up", "arriba", 0},      {"down", "abajo", 1},      {"left", "izquierda", 2}, {"right", "derecha", 3},
    {"a", nullptr, 4},        {"b", nullptr, 5},         {"c", nullptr, 6},        {"d", nullptr, 7},
    {"start1", nullptr, 8},   {"select1", nullptr, 9},   {"coin1", "moneda1", 10}, {"start2", nullptr, 16},
    {"coin2", "moneda2", 18}, {"test", nullptr, 24},
};

// 0, or 2 with the message printed.
int read_script(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "Could not open script %s\n", path);
        return 2;
    }
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        unsigned long long first = 0, last = 0;
        int used = 0;
        if (std::sscanf(line, "%llu %llu%n", &first, &last, &used) != 2) continue;
        uint64_t bits = 0;
        for (char* word = std::strtok(line + used, " \t\r\n"); word; word = std::strtok(nullptr, " \t\r\n")) {
            const ScriptWord* match = nullptr;
            for (const ScriptWord& w : SCRIPT_WORDS)
                if (is_token(word, w.word, w.other)) match = &w;
            if (!match) {
                std::fprintf(stderr, "Unknown input in script: %s\n", word);
                std::fclose(f);
                return 2;
            }
            bits |= 1ull << match->bit;
        }
        spans.push_back({first, last, bits});
    }
    std::fclose(f);
    return 0;
}

int port_index(const char* name) {
    static constexpr const char* NAMES[5] = {"P1", "P2", "SIS", "MON", "TEST"};
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(name, NAMES[i]) == 0) return i;
    return -1;
}

uint8_t* raw_port(int port) {
    BoardInputs& in = vx.inputs;
    switch (port) {
        case 0: return &in.raw_player1;
        case 1: return &in.raw_player2;
        case 2: return &in.raw_control;
        case 3: return &in.raw_status;
        default: return &in.raw_test_port;
    }
}

// 0, or 2 with the message printed.
int read_input_log(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "Could not open %s\n", path);
        return 2;
    }
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long frame;
        unsigned v[5];
        if (std::sscanf(line, "E %llu %x %x %x %x %x", &frame, &v[0], &v[1], &v[2], &v[3], &v[4]) != 6) continue;
        // Frame numbers index the table directly; a wildly large number in a
        // damaged log must not ask for gigabytes.
        if (frame > (1ull << 26)) continue;
        if (raw_table.size() <= frame) raw_table.resize(frame + 1024, RawRecord{});
        RawRecord& r = raw_table[frame];
        for (int i = 0; i < 5; ++i) r.port[i] = static_cast<uint8_t>(v[i]);
        r.present = 1;
    }
    std::rewind(f);
    while (std::fgets(line, sizeof line, f)) {
        double t1, t2;
        char name[16];
        unsigned value;
        if (std::sscanf(line, "C %lf %lf %15s %x", &t1, &t2, name, &value) != 4) continue;
        const int port = port_index(name);
        if (port < 0) continue;
        changes.push_back({static_cast<int64_t>((t1 + t2) / 2 * 12), port, static_cast<uint8_t>(value)});
    }
    std::fclose(f);
    if (!changes.empty()) {
        raw_table.clear();
        raw_table.shrink_to_fit();
        vx_before_input_read = [](uint32_t) { changes_apply(); };
    }
    BoardInputs& in = vx.inputs;
    in.raw_mode = 1;
    in.raw_player1 = 0xFF;
    in.raw_player2 = 0xFF;
    in.raw_control = 0xFF;
    in.raw_status = 0x1F;
    in.raw_test_port = 0x80;
    have_input_log = true;
    return 0;
}

uint64_t script_bits(uint64_t frame) {
    uint64_t bits = 0;
    for (const ScriptSpan& s : spans)
        if (s.first <= frame && frame <= s.last) bits |= s.bits;
    return bits;
}

void apply_script_inputs(uint64_t frame) {
    const uint64_t bits = script_bits(frame);
    BoardInputs& in = vx.inputs;
    in.player[0] = static_cast<uint8_t>(bits);
    in.control[0] = static_cast<uint8_t>(bits >> 8);
    in.control[1] = static_cast<uint8_t>(bits >> 16);
    in.test_port = (bits >> 24) ? 0x00 : 0x80;
}

void vblank_hook() {
    if (!fingerprint_file) return;
    ++vblank_acks;
    std::fprintf(fingerprint_file, "V %llu %08X %08X f=%llu pc=%06X int=%06X a5=%06X l=%02X\n",
                 static_cast<unsigned long long>(vblank_acks), ram_hash(), palette_hash(),
                 static_cast<unsigned long long>(vx.frame_counter), vx_cpu.pc & 0xFFFFFF,
                 vx_pc_vblank & 0xFFFFFF, vx_cpu.a[5] & 0xFFFFFF, vx.ram[0x8A]);
}

void write_fingerprint(uint64_t frame) {
    std::fprintf(fingerprint_file, "F %llu %016llX\n", static_cast<unsigned long long>(frame),
                 static_cast<unsigned long long>(frame_hash()));
    std::fprintf(fingerprint_file, "%llu %08X %08X\n", static_cast<unsigned long long>(frame), ram_hash(),
                 palette_hash());
}

void output_path(char* out, size_t size, const char* folder, const char* pattern, uint64_t frame) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, static_cast<unsigned long long>(frame));
    std::snprintf(out, size, "%s/%s", folder ? folder : ".", name);
}

void dump_ram(const char* folder, uint64_t frame) {
    char path[1200];
    output_path(path, sizeof path, folder, "ram_port_%06llu.bin", frame);
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fwrite(vx.ram, 1, sizeof vx.ram, f);
    std::fclose(f);
}

void drain_to_wav() {
    drain_samples([](const int16_t* block, size_t n) {
        std::fwrite(block, sizeof(int16_t) * 2, n, wav);
        wav_samples += n;
    });
}

int snapshot_check(uint32_t n) {
    vx_before_input_read = nullptr;
    drain_discard();
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot) return 1;
    const uint32_t a = fingerprint_span(static_cast<int>(n));
    vx_power_on();
    fingerprint_span(3);
    if (vx_state_load(snapshot, size) != 0) {
        std::printf("state rejected\n");
        std::free(snapshot);
        return 1;
    }
    const uint32_t b = fingerprint_span(static_cast<int>(n));
    std::free(snapshot);
    std::printf("state: %zu bytes; %d frames after saving %08X, after loading %08X: %s\n", size,
                static_cast<int>(n), a, b, a == b ? "IDENTICAL" : "DIFFERENT");
    return a == b ? 0 : 1;
}

// Writes one catalogue WAV's samples; null when no file.
struct CatalogWav {
    FILE* file = nullptr;
    uint64_t samples = 0;
};

int sound_catalog(const char* path, const char* folder) {
    FILE* out = std::fopen(path, "w");
    if (!out) return 1;
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot) {
        std::fclose(out);
        return 1;
    }
    std::fprintf(out, "# cmd\tseconds\tloop\tpeak\tfm\tssg\tadpcm_a\tadpcm_b\n");
    std::vector<uint8_t> prefix;
    if (const char* text = std::getenv("QW_CATALOG_PREFIX")) {
        for (const char* p = text; *p;) {
            char* end = nullptr;
            const unsigned long v = std::strtoul(p, &end, 16);
            if (end == p) break;
            prefix.push_back(static_cast<uint8_t>(v));
            p = (*end == ',') ? end + 1 : end;
            if (*end != ',') break;
        }
    }
    for (int n = 0; n < 256; ++n) {
        vx_state_load(snapshot, size);
        drain_discard();
        uint32_t notes_before[4];
        std::memcpy(notes_before, vx_notes, sizeof notes_before);
        CatalogWav cw;
        if (folder) {
            char wav_path[1200];
            std::snprintf(wav_path, sizeof wav_path, "%s/snd_%02X.wav", folder, n);
            cw.file = std::fopen(wav_path, "wb");
            if (cw.file) write_wav_header(cw.file, 0);
        }
        for (uint8_t c : prefix) {
            vx_sound_only_command(c);
            vx_sound_only_advance(VX_CYCLES_PER_FRAME);
            drain_discard();
        }
        vx_sound_only_command(static_cast<uint8_t>(n));
        uint64_t t = 0;
        int64_t last_loud = -1;
        int peak = 0;
        bool by_length = false;
        for (;;) {
            vx_sound_only_advance(VX_CYCLES_PER_FRAME);
            drain_samples([&](const int16_t* block, size_t count) {
                for (size_t i = 0; i < count; ++i) {
                    const int l = std::abs(static_cast<int>(block[2 * i]));
                    const int r = std::abs(static_cast<int>(block[2 * i + 1]));
                    peak = std::max({peak, l, r});
                    if (l > 64 || r > 64) last_loud = static_cast<int64_t>(t);
                    ++t;
                }
                if (cw.file) {
                    std::fwrite(block, 4, count, cw.file);
                    cw.samples += count;
                }
            });
            if (t > 2222199) {
                by_length = true;
                break;
            }
            if (last_loud < 0 && t > 55555) break;
            if (static_cast<int64_t>(t) - last_loud > 166665) break;
        }
        if (cw.file) {
            write_wav_header(cw.file, cw.samples);
            std::fclose(cw.file);
        }
        const int loop = by_length && last_loud > 2166645;
        std::fprintf(out, "%02X\t%.2f\t%d\t%d\t%u\t%u\t%u\t%u\n", n, static_cast<double>(last_loud + 1) / SAMPLE_RATE,
                     loop, peak, vx_notes[0] - notes_before[0], vx_notes[1] - notes_before[1],
                     vx_notes[2] - notes_before[2], vx_notes[3] - notes_before[3]);
        std::fflush(out);
    }
    std::free(snapshot);
    std::fclose(out);
    return 0;
}

// A run that stops on bad input before any frame leaves no output behind:
// the WAV file that preparation created is removed again.
int input_error() {
    if (wav) {
        std::fclose(wav);
        wav = nullptr;
        std::remove(wav_path);
    }
    return 2;
}

// A bare snapshot, or a save slot or resume point of the windowed program
// (which names the game program it was taken with).
int load_state_file(const char* path) { return fe_snapshot_read(path) == 0 ? 0 : -1; }

struct SaveStateRequest {
    unsigned long long frame = 0;
    char path[1024] = {};
};

SaveStateRequest parse_save_state(const char* text) {
    SaveStateRequest r;
    if (text && std::sscanf(text, "%llu,%1023[^\n]", &r.frame, r.path) != 2) r.path[0] = 0;
    return r;
}

void save_state_file(const char* path) {
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot) return;
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(snapshot, 1, size, f);
        std::fclose(f);
    }
    std::free(snapshot);
}

}  // namespace

bool is_token(const char* text, const char* word, const char* other) {
    return std::strcmp(text, word) == 0 || (other && std::strcmp(text, other) == 0);
}

void changes_apply() {
    while (next_change < changes.size() && changes[next_change].time <= vx_cpu.cycles) {
        *raw_port(changes[next_change].port) = changes[next_change].value;
        ++next_change;
    }
}

uint32_t fingerprint_span(int n) {
    uint32_t h = FNV_OFFSET;
    for (int i = 0; i < n; ++i) {
        apply_script_inputs(vx.frame_counter);
        vx_run_frame();
        h = fnv1a(h, vx.ram, sizeof vx.ram);
        h = fnv1a(h, reinterpret_cast<const uint8_t*>(vx.frame), sizeof vx.frame);
        drain_samples([&](const int16_t* block, size_t count) {
            h = fnv1a(h, reinterpret_cast<const uint8_t*>(block), count * 4);
        });
    }
    return h;
}

int save_bmp(const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return -1;
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    put_le(header + 2, 4, 215094);
    put_le(header + 10, 4, 54);
    put_le(header + 14, 4, 40);
    put_le(header + 18, 4, VX_SCREEN_W);
    put_le(header + 22, 4, VX_SCREEN_H);
    header[26] = 1;
    header[28] = 24;
    put_le(header + 34, 4, 215040);
    std::fwrite(header, 1, sizeof header, f);
    uint8_t row[VX_SCREEN_W * 3];
    for (int y = VX_SCREEN_H - 1; y >= 0; --y) {
        for (int x = 0; x < VX_SCREEN_W; ++x) {
            const uint32_t p = vx.frame[y * VX_SCREEN_W + x];
            row[3 * x] = static_cast<uint8_t>(p);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
        std::fwrite(row, 1, sizeof row, f);
    }
    const bool ok = !std::ferror(f);
    return (std::fclose(f) == 0 && ok) ? 0 : -1;
}

namespace {

void report_mission(uint64_t f) {
    MissionResult r;
    if (!records_frame(r)) return;
    char time[32];
    records_time_text(r.frames, time, sizeof time);
    std::printf("mission %u completed at frame %llu: %u frames (%s), score %u%s%s%s\n", r.mission,
                static_cast<unsigned long long>(f), r.frames, time, r.score,
                r.clean ? "" : r.turbo_used ? " (not clean: slowdown off)" : " (not clean)",
                r.new_time ? ", new best time" : "", r.new_score ? ", new best score" : "");
}

}  // namespace

namespace {

// The sound test plays the game's music and voices on the sound board alone
// and leaves the game exactly as it was.
int sound_test_check() {
    vx_before_input_read = nullptr;
    drain_discard();
    size_t size = 0;
    uint8_t* s = vx_state_save(&size);
    if (!s) return 1;
    const uint32_t without = fingerprint_span(300);
    vx_state_load(s, size);
    std::free(s);
    sounds_show();
    if (!sounds_open()) return 1;
    sounds_energy(3);
    const double silence = sounds_energy(10);
    sounds_navigate(SND_DOWN);
    sounds_navigate(SND_ACCEPT);
    const double music = sounds_energy(300);
    sounds_navigate(SND_RIGHT);
    sounds_navigate(SND_RIGHT);
    sounds_navigate(SND_ACCEPT);
    const double voice = sounds_energy(120);
    sounds_close();
    drain_discard();
    const uint32_t after = fingerprint_span(300);
    const bool ok = voice > 20 && music > 200 && after == without && silence < music / 10;
    std::printf("sound menu: silence %.0f, music %.0f, voice %.0f; game after %08X / without menu %08X: %s\n", silence,
                music, voice, after, without, ok ? "OK" : "FAIL");
    return ok ? 0 : 1;
}

}  // namespace

int headless_prepare(const LaunchOptions& options) {
    if (options.wav) {
        wav = std::fopen(options.wav, "wb");
        wav_path = options.wav;
        if (!wav) {
            std::fprintf(stderr, "Could not create %s\n", options.wav);
            return 1;
        }
        write_wav_header(wav, 0);
        vx_audio_enabled = 1;
    }
    if (options.test_state || options.sound_catalog || options.test_sounds) vx_audio_enabled = 1;
    return 0;
}

int headless_run(const LaunchOptions& options) {
    int failed = 0;

    // Red blood: the game reads its blood setting as the value for red.
    if ((options.blood || std::getenv("QW_BLOOD")) && profile_supported()) {
        ForcedRead& slot = vx_forced_read[0];
        slot.enabled = 1;
        slot.address = game_profile.blood_address;
        slot.mask = static_cast<uint16_t>(game_profile.blood_mask);
        slot.value = static_cast<uint16_t>(game_profile.blood_mask & 0x0101);
        slot.pc_from = 0;
        slot.pc_to = 0;
    }
    // Diagnostic set-up variables and the cheats act here.
    if (const char* path = std::getenv("QW_LOAD_STATE")) {
        if (load_state_file(path) != 0) {
            std::fprintf(stderr, "QW_LOAD_STATE: %s is not a state of this version\n", path);
            return input_error();
        }
    }
    SaveStateRequest save_request = parse_save_state(std::getenv("QW_SAVE_STATE"));

    if (options.script && read_script(options.script) != 0) return input_error();
    if (options.inputs && read_input_log(options.inputs) != 0) return input_error();
    // Trace and report switches act here.
    const bool report_progress = std::getenv("QW_PROGRESS") != nullptr;
    if (report_progress) progress_load(std::getenv("QW_PROGRESS"));
    const bool report_records = std::getenv("QW_RECORDS") != nullptr;
    if (report_records) records_load(std::getenv("QW_RECORDS"));

    if (options.fingerprints) {
        fingerprint_file = std::fopen(options.fingerprints, "w");
        if (fingerprint_file) vx_on_vblank_ack = vblank_hook;
    }

    const std::vector<uint64_t> shots = parse_frame_list(options.screenshots);
    const std::vector<uint64_t> dumps = parse_frame_list(options.dump);

    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < options.frames; ++i) {
        const uint64_t f = vx.frame_counter;
        if (have_input_log) {
            if (f < raw_table.size() && raw_table[f].present) {
                for (int p = 0; p < 5; ++p) *raw_port(p) = raw_table[f].port[p];
            }
        } else {
            apply_script_inputs(f);
        }
        // Per-frame input drivers and the cheats' input filter act here.
        vx_run_frame();
        // The cheats' per-frame work and the per-frame reports act here.
        if (report_progress) {
            if (const int m = progress_frame(); m > 0)
                std::printf("mission %d unlocked at frame %llu\n", m, static_cast<unsigned long long>(f));
            if (progress_take_completed())
                std::printf("game completed at frame %llu\n", static_cast<unsigned long long>(f));
        }
        if (save_request.path[0] && save_request.frame == f) save_state_file(save_request.path);
        if (report_records) report_mission(f);
        if (fingerprint_file) write_fingerprint(f);
        if (listed(dumps, f)) dump_ram(options.output, f);
        if (wav) drain_to_wav();
        if (listed(shots, f)) {
            char path[1200];
            output_path(path, sizeof path, options.output, "port_%06llu.bmp", f);
            if (save_bmp(path) != 0) std::fprintf(stderr, "Could not write %s\n", path);
        }
        // The run-ahead switch acts here.
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const auto frames = static_cast<unsigned long long>(vx.frame_counter);
    std::printf("frames: %llu in %.2f s (%.0f frames/s)  recompiled steps: %llu  interpreted: %llu\n", frames,
                seconds, static_cast<double>(frames) / (seconds > 0 ? seconds : 1.0),
                static_cast<unsigned long long>(rc_recompiled_steps),
                static_cast<unsigned long long>(rc_interpreted_steps));
    std::printf("unmapped reads: %llu  unmapped writes: %llu  watchdog resets: %u\n",
                static_cast<unsigned long long>(vx.unmapped_reads), static_cast<unsigned long long>(vx.unmapped_writes),
                vx.watchdog_resets);
    if (wav) {
        write_wav_header(wav, wav_samples);
        std::fclose(wav);
        wav = nullptr;
    }
    if (fingerprint_file) {
        std::fclose(fingerprint_file);
        fingerprint_file = nullptr;
        vx_on_vblank_ack = nullptr;
    }
    std::fflush(stdout);

    if (options.test_state > 0) failed |= snapshot_check(options.test_state);
    if (options.sound_catalog) failed |= sound_catalog(options.sound_catalog, options.output);
    if (options.test_sounds) failed |= sound_test_check();
    vx_roms_free(vx_roms);
    return failed ? 1 : 0;
}

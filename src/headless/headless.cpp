// The headless runner: plays the board for a fixed number of frames with no
// window, fed by a script or a recorded input log, and writes what automated
// comparison needs (screenshots, RAM dumps, a WAV file, fingerprints).
#include "headless/headless.h"
#include "features/cheats.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
#include "headless/headless_cheats.h"
#include "headless/headless_rush.h"
#include "files/fileio.h"
#include "features/progress.h"
#include "features/records.h"
#include "ui/sounds.h"
#include "files/romset.h"
#include "frontend/runahead.h"
#include "headless/diag.h"


// A WAV header's sizes are 32-bit: 36 + 4 x samples must fit.
uint64_t headless_wav_limit = (0xFFFFFFFFull - 36) / 4;
#include "headless/fingerprint.h"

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
// Indexed by frame number minus raw_base (the frame counter when the log
// was read); never longer than the run.
std::vector<RawRecord> raw_table;
uint64_t raw_base = 0;
std::vector<TimedChange> changes;
size_t next_change = 0;
bool have_input_log = false;

FILE* wav = nullptr;
std::string wav_path;
uint64_t wav_samples = 0;
uint64_t wav_header_samples = 0;  // the count the header on disk announces
bool wav_full = false;
FILE* fingerprint_file = nullptr;
std::string fingerprint_path;
uint64_t vblank_acks = 0;
// An output could not be written: the run goes on and exits with 1.
bool output_failed = false;

constexpr uint32_t FNV_OFFSET = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 16777619u;
constexpr int SAMPLE_RATE = 55555;
constexpr size_t DRAIN_BLOCK = 4096;
// Input files are read whole; no sane script or log comes near these.
constexpr size_t MAX_INPUT_FILE = size_t{256} << 20;
constexpr size_t MAX_LINE = 65536;
constexpr size_t MAX_STATE_FILE = size_t{16} << 20;

void could_not_write(const std::string& path) {
    std::fprintf(stderr, "Could not write %s\n", path.c_str());
    output_failed = true;
}

uint32_t fnv1a(uint32_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * FNV_PRIME;
    return h;
}

// Little-endian fields of the WAV and BMP headers.
void put_le(uint8_t* at, int bytes, uint32_t value) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// 0, or -1 when the header could not be written.
int write_wav_header(FILE* f, uint64_t samples) {
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(samples, headless_wav_limit) * 4);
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
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, f) != sizeof h ||
        std::fseek(f, 0, SEEK_END) != 0 || std::fflush(f) != 0)
        return -1;
    return 0;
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

// The words of a line, split at spaces, tabs, carriage returns and line feeds.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::strchr(" \t\r\n", line[i]) && line[i]) ++i;
        size_t j = i;
        while (j < line.size() && !(std::strchr(" \t\r\n", line[j]) && line[j])) ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// Numbers of the input files. A word that is not a number at all makes its
// line one to skip (as before); a number out of range, NaN or infinite is an
// error of the file.
enum class Number { ok, not_a_number, out_of_range };

Number parse_unsigned(const std::string& word, int base, uint64_t max, uint64_t& out) {
    const char* text = word.c_str();
    if (!*text || !std::isxdigit(static_cast<unsigned char>(*text))) return Number::not_a_number;
    if (base == 10 && !std::isdigit(static_cast<unsigned char>(*text))) return Number::not_a_number;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, base);
    if (end == text) return Number::not_a_number;
    if (errno == ERANGE || v > max) return Number::out_of_range;
    out = v;
    return Number::ok;
}

Number parse_real(const std::string& word, double& out) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end == word.c_str()) return Number::not_a_number;
    if (!std::isfinite(v)) return Number::out_of_range;
    out = v;
    return Number::ok;
}

// Reads an input file whole into lines. 0, or 2 with the message printed.
int read_lines(const char* what, const char* path, std::vector<std::string>& lines) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (read_regular_file(path, MAX_INPUT_FILE, bytes, why) != 0) {
        if (why == "cannot be opened")
            std::fprintf(stderr, "Could not open %s%s\n", what, path);
        else
            std::fprintf(stderr, "Could not open %s%s: %s\n", what, path, why.c_str());
        return 2;
    }
    size_t bad = 0;
    if (split_lines(bytes, MAX_LINE, lines, bad) != 0) {
        std::fprintf(stderr, "%s: line %zu is longer than %zu bytes\n", path, bad, MAX_LINE);
        return 2;
    }
    return 0;
}

int bad_number(const char* path, size_t line) {
    std::fprintf(stderr, "%s: line %zu has a number out of range\n", path, line);
    return 2;
}

// 0, or 2 with the message printed.
int read_script(const char* path) {
    std::vector<std::string> lines;
    if (int r = read_lines("script ", path, lines)) return r;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (!line.empty() && line[0] == '#') continue;
        const std::vector<std::string> words = words_of(line);
        if (words.size() < 2) continue;
        uint64_t first = 0, last = 0;
        const Number a = parse_unsigned(words[0], 10, UINT64_MAX, first);
        const Number b = a == Number::ok ? parse_unsigned(words[1], 10, UINT64_MAX, last) : Number::not_a_number;
        if (a == Number::out_of_range || b == Number::out_of_range) return bad_number(path, n + 1);
        if (a != Number::ok || b != Number::ok) continue;
        // Two numbers joined to text ("5x") are not two numbers.
        if (words[0].find_first_not_of("0123456789") != std::string::npos ||
            words[1].find_first_not_of("0123456789") != std::string::npos)
            continue;
        uint64_t bits = 0;
        for (size_t w = 2; w < words.size(); ++w) {
            const ScriptWord* match = nullptr;
            for (const ScriptWord& sw : SCRIPT_WORDS)
                if (is_token(words[w].c_str(), sw.word, sw.other)) match = &sw;
            if (!match) {
                std::fprintf(stderr, "Unknown input in script: %s\n", words[w].c_str());
                return 2;
            }
            bits |= 1ull << match->bit;
        }
        spans.push_back({first, last, bits});
    }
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

// Timed changes further out than this (about 24 years of board time) can
// never come due.
constexpr double MAX_CHANGE_CYCLES = 9.0e15;

// 0, or 2 with the message printed. Only frames the run will play are
// kept: from the current frame counter for `frames` frames.
int read_input_log(const char* path, int32_t frames) {
    std::vector<std::string> lines;
    if (int r = read_lines("", path, lines)) return r;
    raw_base = vx.frame_counter;
    const uint64_t run_end = raw_base + static_cast<uint64_t>(std::max(frames, 0));
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> words = words_of(lines[n]);
        if (words.size() < 6 || words[0] != "E") continue;
        uint64_t frame = 0, v[5] = {};
        Number r = parse_unsigned(words[1], 10, UINT64_MAX, frame);
        for (int i = 0; i < 5 && r == Number::ok; ++i) r = parse_unsigned(words[2 + i], 16, 0xFF, v[i]);
        if (r == Number::out_of_range) return bad_number(path, n + 1);
        if (r != Number::ok) continue;
        if (frame < raw_base || frame >= run_end) continue;  // never played in this run
        const uint64_t index = frame - raw_base;
        if (raw_table.size() <= index) raw_table.resize(std::min<uint64_t>(index + 1024, run_end - raw_base), RawRecord{});
        RawRecord& rec = raw_table[index];
        for (int i = 0; i < 5; ++i) rec.port[i] = static_cast<uint8_t>(v[i]);
        rec.present = 1;
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> words = words_of(lines[n]);
        if (words.size() < 5 || words[0] != "C") continue;
        double t1 = 0, t2 = 0;
        uint64_t value = 0;
        Number r = parse_real(words[1], t1);
        if (r == Number::ok) r = parse_real(words[2], t2);
        if (r == Number::ok) r = parse_unsigned(words[4], 16, 0xFF, value);
        if (r == Number::out_of_range) return bad_number(path, n + 1);
        if (r != Number::ok) continue;
        const int port = port_index(words[3].substr(0, 15).c_str());
        if (port < 0) continue;
        const double cycles = (t1 + t2) / 2 * 12;
        if (!(std::fabs(cycles) < MAX_CHANGE_CYCLES)) return bad_number(path, n + 1);
        changes.push_back({static_cast<int64_t>(cycles), port, static_cast<uint8_t>(value)});
    }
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
    fingerprint_vblank_line(fingerprint_file, ++vblank_acks);
}

// The fingerprint line first, then the diagnostics' duties, which may
// change work RAM.
void vblank_duties() {
    vblank_hook();
    diag_vblank();
}

// Closes the fingerprint file; a write that failed on the way is reported.
void close_fingerprints(bool report) {
    if (!fingerprint_file) return;
    const bool ok = !std::ferror(fingerprint_file);
    if ((std::fclose(fingerprint_file) != 0 || !ok) && report) could_not_write(fingerprint_path);
    fingerprint_file = nullptr;
    if (!diag_wants_vblank()) vx_on_vblank_ack = nullptr;
}

// The frame's lines, flushed together, so that a run stopped at any point
// leaves only whole lines.
void write_fingerprint(uint64_t frame) {
    fingerprint_frame_lines(fingerprint_file, frame);
    diag_registers(fingerprint_file, frame);
    if (std::fflush(fingerprint_file) != 0 || std::ferror(fingerprint_file)) close_fingerprints(true);
}

std::string output_path(const char* folder, const char* pattern, uint64_t frame) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, static_cast<unsigned long long>(frame));
    return std::string(folder ? folder : ".") + "/" + name;
}

void dump_ram(const char* folder, uint64_t frame) {
    const std::string path = output_path(folder, "ram_port_%06llu.bin", frame);
    if (write_file_atomic(path.c_str(), vx.ram, sizeof vx.ram) != 0) could_not_write(path);
}

void close_wav(bool report) {
    if (!wav) return;
    bool ok = write_wav_header(wav, wav_samples) == 0 && !std::ferror(wav);
    if (std::fclose(wav) != 0) ok = false;
    wav = nullptr;
    if (!ok && report) could_not_write(wav_path);
}

// Appends the ready samples. The header is brought up to date after every
// second of sound, so that a run stopped by a signal leaves a file whose
// header is true to what it announces; at the largest size a WAV header can
// give the rest of the sound is dropped, with a note.
void drain_to_wav() {
    drain_samples([](const int16_t* block, size_t n) {
        if (!wav) return;
        const uint64_t room = headless_wav_limit - std::min(wav_samples, headless_wav_limit);
        const size_t keep = static_cast<size_t>(std::min<uint64_t>(n, room));
        if (keep < n && !wav_full) {
            wav_full = true;
            std::fprintf(stderr, "%s reached the largest size a WAV file can have; the rest of the sound is not written\n",
                         wav_path.c_str());
        }
        if (keep && std::fwrite(block, sizeof(int16_t) * 2, keep, wav) != keep) {
            close_wav(false);
            could_not_write(wav_path);
            return;
        }
        wav_samples += keep;
        if (wav_samples - wav_header_samples >= static_cast<uint64_t>(SAMPLE_RATE)) {
            if (write_wav_header(wav, wav_samples) != 0) {
                close_wav(false);
                could_not_write(wav_path);
                return;
            }
            wav_header_samples = wav_samples;
        }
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
        std::fprintf(stderr, "%s\n", vx_state_error());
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
    if (!out) {
        could_not_write(path);
        return 1;
    }
    int failed = 0;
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
        char name[16];
        std::snprintf(name, sizeof name, "/snd_%02X.wav", n);
        const std::string cw_path = folder ? std::string(folder) + name : std::string();
        if (folder) {
            cw.file = std::fopen(cw_path.c_str(), "wb");
            if (cw.file && write_wav_header(cw.file, 0) != 0) {
                std::fclose(cw.file);
                cw.file = nullptr;
            }
            if (!cw.file) {
                could_not_write(cw_path);
                failed = 1;
            }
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
            bool ok = write_wav_header(cw.file, cw.samples) == 0 && !std::ferror(cw.file);
            if (std::fclose(cw.file) != 0) ok = false;
            if (!ok) {
                could_not_write(cw_path);
                failed = 1;
            }
        }
        const int loop = by_length && last_loud > 2166645;
        std::fprintf(out, "%02X\t%.2f\t%d\t%d\t%u\t%u\t%u\t%u\n", n, static_cast<double>(last_loud + 1) / SAMPLE_RATE,
                     loop, peak, vx_notes[0] - notes_before[0], vx_notes[1] - notes_before[1],
                     vx_notes[2] - notes_before[2], vx_notes[3] - notes_before[3]);
        std::fflush(out);
    }
    std::free(snapshot);
    const bool ok = !std::ferror(out);
    if (std::fclose(out) != 0 || !ok) {
        could_not_write(path);
        failed = 1;
    }
    return failed;
}

// A run that stops on bad input before any frame leaves no output behind:
// the WAV file that preparation created is removed again.
int input_error() {
    if (wav) {
        std::fclose(wav);
        wav = nullptr;
        std::remove(wav_path.c_str());
    }
    return 2;
}

// 0, or -1 with the reason (the file's or the snapshot's) in `why`. A
// bare snapshot, or a save slot or resume point of the windowed program
// (which names the game program it was taken with).
int load_state_file(const char* path, std::string& why) {
    std::vector<uint8_t> bytes;
    // A state is well under a megabyte; a huge file cannot be one.
    if (read_regular_file(path, MAX_STATE_FILE, bytes, why) != 0) return -1;
    if (fe_snapshot_read(path) != 0) {
        why = vx_state_error();
        if (why.empty()) why = "not a state of this game and version";
        return -1;
    }
    return 0;
}

struct SaveStateRequest {
    unsigned long long frame = 0;
    std::string path;
};

// "frame,path"; anything else asks for nothing.
SaveStateRequest parse_save_state(const char* text) {
    SaveStateRequest r;
    if (!text) return r;
    const char* comma = std::strchr(text, ',');
    uint64_t frame = 0;
    if (!comma || comma[1] == 0 || comma[1] == '\n') return r;
    if (parse_unsigned(std::string(text, comma), 10, UINT64_MAX, frame) != Number::ok) return r;
    r.frame = frame;
    r.path = comma + 1;
    if (const size_t nl = r.path.find('\n'); nl != std::string::npos) r.path.resize(nl);
    return r;
}

void save_state_file(const std::string& path) {
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot || write_file_atomic(path.c_str(), snapshot, size) != 0) could_not_write(path);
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
    constexpr size_t ROW = VX_SCREEN_W * 3;
    static uint8_t image[54 + ROW * VX_SCREEN_H];
    uint8_t* header = image;
    std::memset(header, 0, 54);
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
    uint8_t* row = image + 54;
    for (int y = VX_SCREEN_H - 1; y >= 0; --y, row += ROW) {
        for (int x = 0; x < VX_SCREEN_W; ++x) {
            const uint32_t p = vx.frame[y * VX_SCREEN_W + x];
            row[3 * x] = static_cast<uint8_t>(p);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
    static_assert(sizeof image == 215094);
    return write_file_atomic(path, image, sizeof image);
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
        wav_samples = wav_header_samples = 0;
        wav_full = false;
        if (!wav || write_wav_header(wav, 0) != 0) {
            if (wav) {
                std::fclose(wav);
                wav = nullptr;
                std::remove(options.wav);
            }
            std::fprintf(stderr, "Could not create %s\n", options.wav);
            return 1;
        }
        vx_audio_enabled = 1;
    }
    if (options.test_state || options.sound_catalog || options.test_sounds) vx_audio_enabled = 1;
    return 0;
}

int headless_run(const LaunchOptions& options) {
    int failed = 0;
    output_failed = false;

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
    // Diagnostic set-up variables and the cheats act here. Every diagnostic
    // value is checked first, so a bad one stops the run before anything
    // is written.
    if (diag_check() != 0) return input_error();
    headless_cheats_setup();
    if (const int code = headless_rush_setup(options.script || options.inputs); code >= 0) {
        headless_cheats_end();
        vx_roms_free(vx_roms);
        return code;
    }
    if (const int code = headless_ffwd(); code >= 0) {
        headless_cheats_end();
        vx_roms_free(vx_roms);
        return code;
    }
    if (const char* path = std::getenv("QW_LOAD_STATE")) {
        std::string why;
        if (load_state_file(path, why) != 0) {
            std::fprintf(stderr, "QW_LOAD_STATE: %s is not a state of this version (%s)\n", path, why.c_str());
            return input_error();
        }
    }
    SaveStateRequest save_request = parse_save_state(std::getenv("QW_SAVE_STATE"));

    if (options.script && read_script(options.script) != 0) return input_error();
    if (options.inputs && read_input_log(options.inputs, options.frames) != 0) return input_error();
    // Trace and report switches act here.
    diag_setup(options.trace_io != nullptr);
    const bool report_progress = std::getenv("QW_PROGRESS") != nullptr;
    if (report_progress) progress_load(std::getenv("QW_PROGRESS"));
    const bool report_records = std::getenv("QW_RECORDS") != nullptr;
    if (report_records) records_load(std::getenv("QW_RECORDS"));

    if (options.fingerprints) {
        fingerprint_path = options.fingerprints;
        fingerprint_file = std::fopen(options.fingerprints, "w");
        if (fingerprint_file)
            vx_on_vblank_ack = vblank_duties;
        else
            could_not_write(fingerprint_path);
    }
    if (diag_wants_vblank()) vx_on_vblank_ack = vblank_duties;

    const std::vector<uint64_t> shots = parse_frame_list(options.screenshots);
    const std::vector<uint64_t> dumps = parse_frame_list(options.dump);

    const int runahead = runahead_from_env();
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < options.frames; ++i) {
        const uint64_t f = vx.frame_counter;
        if (have_input_log) {
            if (f >= raw_base && f - raw_base < raw_table.size() && raw_table[f - raw_base].present) {
                for (int p = 0; p < 5; ++p) *raw_port(p) = raw_table[f - raw_base].port[p];
            }
        } else {
            apply_script_inputs(f);
        }
        // Per-frame input drivers and the cheats' input filter act here.
        headless_rush_before(f);
        headless_cheats_before(f);
        vx_run_frame();
        // The cheats' per-frame work and the per-frame reports act here.
        diag_after_frame_pokes(f);
        headless_cheats_after(f);
        if (report_progress) {
            if (const int m = progress_frame(); m > 0)
                std::printf("mission %d unlocked at frame %llu\n", m, static_cast<unsigned long long>(f));
            if (progress_take_completed())
                std::printf("game completed at frame %llu\n", static_cast<unsigned long long>(f));
        }
        if (!save_request.path.empty() && save_request.frame == f) save_state_file(save_request.path);
        headless_rush_after(f);
        if (report_records) report_mission(f);
        diag_after_frame(f);
        headless_bossbar_report(f);
        if (fingerprint_file) write_fingerprint(f);
        if (listed(dumps, f)) dump_ram(options.output, f);
        if (wav) drain_to_wav();
        if (listed(shots, f)) {
            const std::string path = output_path(options.output, "port_%06llu.bmp", f);
            if (save_bmp(path.c_str()) != 0) could_not_write(path);
        }
        // The run-ahead switch acts here.
        if (runahead > 0) runahead_frames(runahead);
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
    diag_summary();
    close_wav(true);
    close_fingerprints(true);
    diag_end();
    headless_rush_end();
    headless_cheats_end();
    std::fflush(stdout);
    if (output_failed || diag_output_failed()) failed = 1;

    if (options.test_state > 0) failed |= snapshot_check(options.test_state);
    if (options.sound_catalog) failed |= sound_catalog(options.sound_catalog, options.output);
    if (options.test_sounds) failed |= sound_test_check();
    vx_roms_free(vx_roms);
    return failed ? 1 : 0;
}

// The headless runner's inputs: the input script (player inputs by frame
// span), the recorded input log (raw port bytes by frame, or timed changes
// by 68000 cycle), the frame lists of the outputs and the state request.
#include "headless/headless_input.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/bus.h"
#include "board/runtime.h"
#include "files/fileio.h"
#include "headless/headless.h"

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

// Input files are read whole; no sane script or log comes near these.
constexpr size_t MAX_INPUT_FILE = size_t{256} << 20;
constexpr size_t MAX_LINE = 65536;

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

uint64_t script_bits(uint64_t frame) {
    uint64_t bits = 0;
    for (const ScriptSpan& s : spans)
        if (s.first <= frame && frame <= s.last) bits |= s.bits;
    return bits;
}

}  // namespace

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

bool frame_listed(const std::vector<uint64_t>& frames, uint64_t f) {
    return std::binary_search(frames.begin(), frames.end(), f);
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

void apply_script_inputs(uint64_t frame) {
    const uint64_t bits = script_bits(frame);
    BoardInputs& in = vx.inputs;
    in.player[0] = static_cast<uint8_t>(bits);
    in.control[0] = static_cast<uint8_t>(bits >> 8);
    in.control[1] = static_cast<uint8_t>(bits >> 16);
    in.test_port = (bits >> 24) ? 0x00 : 0x80;
}

void apply_frame_inputs(uint64_t f) {
    if (have_input_log) {
        if (f >= raw_base && f - raw_base < raw_table.size() && raw_table[f - raw_base].present) {
            for (int p = 0; p < 5; ++p) *raw_port(p) = raw_table[f - raw_base].port[p];
        }
    } else {
        apply_script_inputs(f);
    }
}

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

bool is_token(const char* text, const char* word, const char* other) {
    return std::strcmp(text, word) == 0 || (other && std::strcmp(text, other) == 0);
}

void changes_apply() {
    while (next_change < changes.size() && changes[next_change].time <= vx_cpu.cycles) {
        *raw_port(changes[next_change].port) = changes[next_change].value;
        ++next_change;
    }
}

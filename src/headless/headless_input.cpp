// The headless runner's inputs: the input script (player inputs by frame
// span), the recorded input log (raw port bytes by frame, or timed changes
// by 68000 cycle), the frame lists of the outputs and the state request.
#include "headless/headless_input.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "board/board.h"
#include "board/bus.h"
#include "board/runtime.h"
#include "files/textfile.h"
#include "headless/headless.h"

namespace {

struct RawRecord {
    uint8_t port[5];  // player 1, player 2, control, status, test
    uint8_t present;
};

struct TimedChange {
    int64_t time;
    int port;
    uint8_t value;
};

// The script by frame: from script_from[i] up to the next entry's frame the
// inputs are script_bits_of[i]. Overlapping spans are merged while the
// script is read, so that a frame's inputs are one binary search away.
std::vector<uint64_t> script_from;
std::vector<uint64_t> script_bits_of;
// Indexed by frame number minus raw_base (the frame counter when the log
// was read); never longer than the run.
std::vector<RawRecord> raw_table;
uint64_t raw_base = 0;
std::vector<TimedChange> changes;
size_t next_change = 0;
bool have_input_log = false;

// Input files are read whole. A script names spans of frames, a few lines
// for a whole game (16 MiB holds a line for every frame of three hours); an
// input log has a line for each frame on which the inputs changed (64 MiB
// holds every frame of twelve hours).
constexpr size_t MAX_SCRIPT_FILE = size_t{16} << 20;
constexpr size_t MAX_INPUT_LOG = size_t{64} << 20;
constexpr size_t MAX_LINE = 65536;

struct ScriptWord {
    const char* word;
    const char* other;
    int bit;
};

constexpr ScriptWord SCRIPT_WORDS[] = {
    {"up", "arriba", 0},      {"down", "abajo", 1},    {"left", "izquierda", 2}, {"right", "derecha", 3},
    {"a", nullptr, 4},        {"b", nullptr, 5},       {"c", nullptr, 6},        {"d", nullptr, 7},
    {"start1", nullptr, 8},   {"select1", nullptr, 9}, {"coin1", "moneda1", 10}, {"start2", nullptr, 16},
    {"coin2", "moneda2", 18}, {"test", nullptr, 24},
    // Player 2's stick and buttons, and select.
    {"up2", "arriba2", 32},   {"down2", "abajo2", 33}, {"left2", "izquierda2", 34}, {"right2", "derecha2", 35},
    {"a2", nullptr, 36},      {"b2", nullptr, 37},     {"c2", nullptr, 38},        {"d2", nullptr, 39},
    {"select2", nullptr, 17},
};

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next word of `rest` (split at spaces, tabs, carriage returns and line
// feeds), taken off it; false when none is left.
bool next_word(std::string_view& rest, std::string_view& word) {
    size_t i = 0;
    while (i < rest.size() && is_separator(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !is_separator(rest[j])) ++j;
    word = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return !word.empty();
}

// The first `n` words of a line into `words`; how many the line has, up to n.
size_t first_words(std::string_view line, std::string_view* words, size_t n) {
    size_t count = 0;
    while (count < n && next_word(line, words[count])) ++count;
    return count;
}

// Numbers of the input files. A word that is not a number at all makes its
// line one to skip (as before); a number out of range, NaN or infinite is an
// error of the file.
enum class Number { ok, not_a_number, out_of_range };

int digit_value(char c, int base) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return d < base ? d : -1;
}

// Digits from the start of the word (what follows them is left to the
// caller).
Number parse_unsigned(std::string_view word, int base, uint64_t max, uint64_t& out) {
    uint64_t v = 0;
    bool over = false;
    size_t i = 0;
    for (; i < word.size(); ++i) {
        const int d = digit_value(word[i], base);
        if (d < 0) break;
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base))
            over = true;
        else
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (i == 0) return Number::not_a_number;
    if (over || v > max) return Number::out_of_range;
    out = v;
    return Number::ok;
}

Number parse_real(std::string_view word, double& out) {
    const std::string text(word);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return Number::not_a_number;
    if (!std::isfinite(v)) return Number::out_of_range;
    out = v;
    return Number::ok;
}

// Reads an input file whole as text (UTF-8, or UTF-16 with its byte-order
// mark). 0, or 2 with the message printed.
int read_text(const char* what, const char* path, size_t limit, std::string& text) {
    std::string why;
    const int r = text_read_file(path, limit, text, why);
    if (r == TEXT_MISSING) {
        std::fprintf(stderr, "Could not open %s%s\n", what, path);
        return 2;
    }
    if (r != TEXT_READ) {
        std::fprintf(stderr, "Could not open %s%s: %s\n", what, path, why.c_str());
        return 2;
    }
    return 0;
}

// The next line of an input file: 0, 1 after the last line, or 2 with the
// message printed for a line that is too long or not text. A replay that
// silently lost a line would go its own way.
int next_line(const char* path, TextLines& lines, std::string_view& line) {
    if (!text_next_line(lines, line)) return 1;
    if (line.size() > MAX_LINE) {
        std::fprintf(stderr, "%s: line %zu is longer than %zu bytes\n", path, lines.number, MAX_LINE);
        return 2;
    }
    if (text_line_damaged(line)) {
        std::fprintf(stderr, "%s: line %zu is not text (a NUL byte; UTF-16 needs its byte-order mark)\n", path,
                     lines.number);
        return 2;
    }
    return 0;
}

int bad_number(const char* path, size_t line) {
    std::fprintf(stderr, "%s: line %zu has a number out of range\n", path, line);
    return 2;
}

int short_line(const char* path, size_t line, const char* needs) {
    std::fprintf(stderr, "%s: line %zu is cut short (%s)\n", path, line, needs);
    return 2;
}

int port_index(std::string_view name) {
    static constexpr const char* NAMES[5] = {"P1", "P2", "SIS", "MON", "TEST"};
    for (int i = 0; i < 5; ++i)
        if (name == NAMES[i]) return i;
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

// A span's start or its end (the frame after its last), with its inputs
// (the script's inputs take bits 0-24; bit 63 marks a start).
struct SpanEdge {
    uint64_t frame;
    uint64_t bits;
};
constexpr uint64_t EDGE_STARTS = uint64_t{1} << 63;

// Builds the frame index of the script from the edges of its spans.
void index_script(std::vector<SpanEdge>& edges) {
    std::sort(edges.begin(), edges.end(), [](const SpanEdge& a, const SpanEdge& b) { return a.frame < b.frame; });
    script_from.assign(1, 0);
    script_bits_of.assign(1, 0);
    uint32_t holding[64] = {};  // spans holding each input
    for (size_t i = 0; i < edges.size();) {
        const uint64_t frame = edges[i].frame;
        for (; i < edges.size() && edges[i].frame == frame; ++i) {
            const bool starts = edges[i].bits & EDGE_STARTS;
            for (uint64_t b = edges[i].bits & ~EDGE_STARTS; b; b &= b - 1) {
                uint32_t& n = holding[std::countr_zero(b)];
                n = starts ? n + 1 : n - 1;
            }
        }
        uint64_t bits = 0;
        for (int b = 0; b < 64; ++b)
            if (holding[b]) bits |= uint64_t{1} << b;
        if (bits == script_bits_of.back()) continue;
        if (script_from.back() == frame) {
            script_bits_of.back() = bits;
        } else {
            script_from.push_back(frame);
            script_bits_of.push_back(bits);
        }
    }
}

void log_before_input_read(uint32_t) { changes_apply(); }

}  // namespace

uint64_t script_bits(uint64_t frame) {
    if (script_from.empty()) return 0;
    const auto after = std::upper_bound(script_from.begin(), script_from.end(), frame);
    return script_bits_of[static_cast<size_t>(after - script_from.begin()) - 1];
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

bool frame_listed(const std::vector<uint64_t>& frames, uint64_t f) {
    return std::binary_search(frames.begin(), frames.end(), f);
}

int read_script(const char* path) {
    std::string text;
    if (int r = read_text("script ", path, MAX_SCRIPT_FILE, text)) return r;
    return read_script_text(path, text);
}

int read_script_text(const char* path, std::string_view text) {
    std::vector<SpanEdge> edges;
    TextLines lines{text};
    std::string_view line;
    for (int r; (r = next_line(path, lines, line)) != 1;) {
        if (r) return r;
        if (!line.empty() && line[0] == '#') continue;
        std::string_view rest = line, first_word, last_word;
        if (!next_word(rest, first_word) || !next_word(rest, last_word)) continue;
        uint64_t first = 0, last = 0;
        const Number a = parse_unsigned(first_word, 10, UINT64_MAX, first);
        const Number b = a == Number::ok ? parse_unsigned(last_word, 10, UINT64_MAX, last) : Number::not_a_number;
        if (a == Number::out_of_range || b == Number::out_of_range) return bad_number(path, lines.number);
        if (a != Number::ok || b != Number::ok) continue;
        // Two numbers joined to text ("5x") are not two numbers.
        if (first_word.find_first_not_of("0123456789") != std::string_view::npos ||
            last_word.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        uint64_t bits = 0;
        for (std::string_view word; next_word(rest, word);) {
            const ScriptWord* match = nullptr;
            for (const ScriptWord& sw : SCRIPT_WORDS)
                if (word == sw.word || (sw.other && word == sw.other)) match = &sw;
            if (!match) {
                std::fprintf(stderr, "Unknown input in script: %.*s\n", static_cast<int>(word.size()), word.data());
                return 2;
            }
            bits |= 1ull << match->bit;
        }
        if (bits == 0 || first > last) continue;  // holds nothing
        edges.push_back({first, bits | EDGE_STARTS});
        if (last != UINT64_MAX) edges.push_back({last + 1, bits});
    }
    index_script(edges);
    return 0;
}

int read_input_log(const char* path, int32_t frames) {
    std::string text;
    if (int r = read_text("", path, MAX_INPUT_LOG, text)) return r;
    return read_input_log_text(path, text, frames);
}

int read_input_log_text(const char* path, std::string_view text, int32_t frames) {
    raw_base = vx.frame_counter;
    const uint64_t run_end = raw_base + static_cast<uint64_t>(std::max(frames, 0));
    size_t inputs = 0;
    TextLines lines{text};
    std::string_view line, words[7];
    for (int r; (r = next_line(path, lines, line)) != 1;) {
        if (r) return r;
        const size_t n = first_words(line, words, 7);
        if (n == 0 || words[0] != "E") continue;
        // A frame and the five port bytes.
        if (n < 7) return short_line(path, lines.number, "a frame and five port bytes");
        ++inputs;
        uint64_t frame = 0, v[5] = {};
        Number r2 = parse_unsigned(words[1], 10, UINT64_MAX, frame);
        for (int i = 0; i < 5 && r2 == Number::ok; ++i) r2 = parse_unsigned(words[2 + i], 16, 0xFF, v[i]);
        if (r2 == Number::out_of_range) return bad_number(path, lines.number);
        if (r2 != Number::ok) continue;
        if (frame < raw_base || frame >= run_end) continue;  // never played in this run
        const uint64_t index = frame - raw_base;
        if (raw_table.size() <= index) raw_table.resize(std::min<uint64_t>(index + 1024, run_end - raw_base), RawRecord{});
        RawRecord& rec = raw_table[index];
        for (int i = 0; i < 5; ++i) rec.port[i] = static_cast<uint8_t>(v[i]);
        rec.present = 1;
    }
    lines = TextLines{text};
    while (next_line(path, lines, line) == 0) {
        const size_t n = first_words(line, words, 5);
        if (n == 0 || words[0] != "C") continue;
        // Two times, a port and its byte.
        if (n < 5) return short_line(path, lines.number, "two times, a port and a byte");
        ++inputs;
        double t1 = 0, t2 = 0;
        uint64_t value = 0;
        Number r = parse_real(words[1], t1);
        if (r == Number::ok) r = parse_real(words[2], t2);
        if (r == Number::ok) r = parse_unsigned(words[4], 16, 0xFF, value);
        if (r == Number::out_of_range) return bad_number(path, lines.number);
        if (r != Number::ok) continue;
        const int port = port_index(words[3]);
        if (port < 0) continue;
        const double cycles = (t1 + t2) / 2 * 12;
        if (!(std::fabs(cycles) < MAX_CHANGE_CYCLES)) return bad_number(path, lines.number);
        changes.push_back({static_cast<int64_t>(cycles), port, static_cast<uint8_t>(value)});
    }
    // A file without a single input line is not an input log (or not one
    // this reader can see): a replay of it would run with no inputs at all.
    if (inputs == 0) {
        std::fprintf(stderr, "%s: no input lines (\"E frame p1 p2 control status test\" or \"C ...\")\n", path);
        return 2;
    }
    if (!changes.empty()) {
        raw_table.clear();
        raw_table.shrink_to_fit();
        vx_before_input_read = log_before_input_read;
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

void headless_inputs_reset() {
    script_from.clear();
    script_bits_of.clear();
    raw_table.clear();
    raw_base = 0;
    changes.clear();
    next_change = 0;
    if (have_input_log) vx.inputs.raw_mode = 0;
    have_input_log = false;
    if (vx_before_input_read == log_before_input_read) vx_before_input_read = nullptr;
}

void apply_script_inputs(uint64_t frame) {
    const uint64_t bits = script_bits(frame);
    BoardInputs& in = vx.inputs;
    in.player[0] = static_cast<uint8_t>(bits);
    in.player[1] = static_cast<uint8_t>(bits >> 32);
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
    if (parse_unsigned(std::string_view(text, static_cast<size_t>(comma - text)), 10, UINT64_MAX, frame) != Number::ok)
        return r;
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

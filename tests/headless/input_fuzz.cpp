// libFuzzer target: arbitrary bytes as the headless runner's input script
// (first byte even) or recorded input log (odd), read the way the runner
// reads them, then played over a few hundred frames of inputs. Nothing may
// crash or read past a line's words. For a script, every frame's inputs
// must be those of a plain scan of the spans it holds. Built only with
// -DTARN_FUZZ=ON and clang; run by hand, e.g.
// ./input_fuzz -max_total_time=300 -close_fd_mask=2
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "files/textfile.h"
#include "headless/headless_input.h"

namespace {

struct Span {
    uint64_t first, last, bits;
};

// The spans of a script as a plain reading of its lines would take them:
// two decimal numbers and known input words; any other line is skipped.
// Only used when the reader accepted the script.
std::vector<Span> plain_spans(std::string_view text) {
    static constexpr const char* WORDS[][2] = {
        {"up", "arriba"}, {"down", "abajo"}, {"left", "izquierda"}, {"right", "derecha"}, {"a", nullptr},
        {"b", nullptr},   {"c", nullptr},    {"d", nullptr},        {"start1", nullptr},  {"select1", nullptr},
        {"coin1", "moneda1"}, {"start2", nullptr}, {"coin2", "moneda2"}, {"test", nullptr}};
    static constexpr int BITS[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 18, 24};
    std::vector<Span> spans;
    TextLines lines{text};
    std::string_view line;
    while (text_next_line(lines, line)) {
        if (!line.empty() && line[0] == '#') continue;
        std::vector<std::string_view> words;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
            if (j > i) words.push_back(line.substr(i, j - i));
            i = j;
        }
        uint64_t first = 0, last = 0;
        if (words.size() < 2 || !text_unsigned(words[0], UINT64_MAX, first) ||
            !text_unsigned(words[1], UINT64_MAX, last))
            continue;
        uint64_t bits = 0;
        for (size_t w = 2; w < words.size(); ++w)
            for (size_t k = 0; k < std::size(WORDS); ++k)
                if (words[w] == WORDS[k][0] || (WORDS[k][1] && words[w] == WORDS[k][1])) bits |= 1ull << BITS[k];
        spans.push_back({first, last, bits});
    }
    return spans;
}

uint64_t inputs_now() {
    const BoardInputs& in = vx.inputs;
    return uint64_t{in.player[0]} | uint64_t{in.control[0]} << 8 | uint64_t{in.control[1]} << 16 |
           (in.test_port == 0 ? uint64_t{1} << 24 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Decoded as the runner decodes a file (UTF-16 with a byte-order mark).
    const std::string text = text_decode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    headless_inputs_reset();
    vx.frame_counter = 0;
    if (data[0] & 1) {
        if (read_input_log_text("fuzz", text, 300) != 0) return 0;
        for (uint64_t f = 0; f < 300; ++f) apply_frame_inputs(f);
    } else {
        if (read_script_text("fuzz", text) != 0) return 0;
        const std::vector<Span> spans = plain_spans(text);
        // The frames where a span starts or ends, and their neighbours.
        std::vector<uint64_t> frames = {0, 1, UINT64_MAX};
        for (const Span& s : spans)
            for (uint64_t f : {s.first, s.first - 1, s.last, s.last + 1}) frames.push_back(f);
        for (uint64_t f : frames) {
            uint64_t want = 0;
            for (const Span& s : spans)
                if (s.first <= f && f <= s.last) want |= s.bits;
            apply_script_inputs(f);
            if (inputs_now() != want) std::abort();
        }
    }
    headless_inputs_reset();
    return 0;
}

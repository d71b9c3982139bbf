// The headless runner's input files read from their text: the script's
// frame index against a plain scan of its spans, and the input log's lines
// that are cut short or not text.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "headless/headless_input.h"

namespace {

using namespace std::string_literals;

struct Span {
    uint64_t first, last;
    const char* words;
    uint64_t bits;
};

uint64_t inputs_now() {
    const BoardInputs& in = vx.inputs;
    return uint64_t{in.player[0]} | uint64_t{in.control[0]} << 8 | uint64_t{in.control[1]} << 16 |
           (in.test_port == 0 ? uint64_t{1} << 24 : 0);
}

class HeadlessInputs : public ::testing::Test {
protected:
    void SetUp() override {
        headless_inputs_reset();
        vx.frame_counter = 0;
    }
    void TearDown() override { headless_inputs_reset(); }
};

// Spans that overlap, nest, share their ends, run backwards (and so hold
// nothing) or reach the last frame there is: every frame's inputs are those
// of every span holding it, as a plain scan of the spans gives them.
TEST_F(HeadlessInputs, TheScriptsFrameIndexGivesEverySpanHoldingTheFrame) {
    static const struct {
        const char* words;
        uint64_t bits;
    } WORDS[] = {{"up", 1}, {"right a", 8 | 16}, {"coin1", 1 << 10}, {"start2 test", (1 << 16) | (1u << 24)},
                 {"b c d", 32 | 64 | 128}, {"", 0}};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::vector<Span> spans;
        std::string text = "# a script\n";
        const int n = 1 + static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
            const auto& w = WORDS[rng() % std::size(WORDS)];
            uint64_t first = rng() % 200, last = first + rng() % 60;
            if (rng() % 10 == 0) std::swap(first, last);   // backwards
            if (rng() % 15 == 0) last = UINT64_MAX;        // to the end of time
            spans.push_back({first, last, w.words, w.bits});
            text += std::to_string(first) + " " + std::to_string(last) + " " + w.words + (rng() % 4 ? "\n" : "\r");
        }
        headless_inputs_reset();
        ASSERT_EQ(read_script_text("script", text), 0) << text;
        std::vector<uint64_t> frames = {UINT64_MAX - 2, UINT64_MAX - 1, UINT64_MAX};
        for (uint64_t g = 0; g < 300; ++g) frames.push_back(g);
        for (uint64_t g : frames) {
            uint64_t want = 0;
            for (const Span& s : spans)
                if (s.first <= g && g <= s.last) want |= s.bits;
            apply_script_inputs(g);
            ASSERT_EQ(inputs_now(), want) << "frame " << g << "\n" << text;
        }
    }
}

// A line of the log that is cut short, or that is not text, is refused with
// its number: a replay that lost a line would go its own way.
TEST_F(HeadlessInputs, LogLinesCutShortOrNotTextAreRefused) {
    struct Case {
        const char* name;
        std::string text;
        int result;
    };
    const Case cases[] = {
        {"a whole line", "E 10 FE FF F3 1E 80\n", 0},
        {"six words of seven", "E 0 ff ff ff 1f 80\nE 10 FE FF F3 1E\n", 2},
        {"the frame alone", "E 10\n", 2},
        {"a timed change without its byte", "C 10 20 P1\n", 2},
        {"a NUL in a line", "E 0 ff ff ff 1f 80\nE 1\0 ff ff ff 1f 80\n"s, 2},
        {"no input lines", "# tarn input log\nnothing here\n", 2},
        {"empty", "", 2},
        {"lone CR line ends", "E 0 ff ff ff 1f 80\rE 5 fe ff ff 1f 80\r", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless_inputs_reset();
        EXPECT_EQ(read_input_log_text("log", c.text, 100), c.result);
    }
}

}  // namespace

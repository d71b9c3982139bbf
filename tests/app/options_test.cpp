/*
 * Table-driven tests of parse_launch_options and option_integer. Each case builds an argv with a
 * program name before its arguments and checks the parse result. Only for PARSE_RUN does it then
 * run the case's check on the filled LaunchOptions. The cases fix how argument order decides the
 * result, that a repeated option keeps its last value, that at most one game path is given, and
 * that numbers which are not whole or in range are refused.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/options.h"

namespace {

struct Case {
    std::vector<const char*> args;  // after the program name
    ParseResult result;
    // Defaults to a check that does nothing, so cases that test only the result can leave it out.
    std::function<void(const LaunchOptions&)> check = [](const LaunchOptions&) {};
};

TEST(LaunchOptionsParse, OptionsAndChecks) {
    // The cases show order matters: "--version" before an unknown option gives PARSE_VERSION,
    // after it PARSE_USAGE, and "--frames x" before "--help" is already a usage error.
    const Case cases[] = {
        {{"--version"}, PARSE_VERSION},
        {{"--version", "--bogus"}, PARSE_VERSION},
        {{"--bogus", "--version"}, PARSE_USAGE},
        {{"--help"}, PARSE_HELP},
        {{"-h", "--headless"}, PARSE_HELP},
        {{"--frames", "x", "--help"}, PARSE_USAGE},
        {{"-"}, PARSE_USAGE},
        {{"--roms"}, PARSE_USAGE},
        {{"--scale"}, PARSE_USAGE},
        {{"--date"}, PARSE_USAGE},
        {{"--trace-io", "t.txt", "1"}, PARSE_USAGE},
        {{"--trace-io", "t.txt", "1.5", "-0.95"}, PARSE_RUN,
         [](const LaunchOptions& o) {
             EXPECT_STREQ(o.trace_io, "t.txt");
             // The expected values are the arguments times 12, truncated toward zero: 1.5 gives
             // 18, and 2e3 gives 24000.
             EXPECT_EQ(o.trace_from, 18);
             EXPECT_EQ(o.trace_to, -11);  // -11.4 truncated toward zero
         }},
        {{"--trace-io", "t.txt", "x", "2e3"}, PARSE_RUN,
         [](const LaunchOptions& o) {
             // A non-numeric "x" is read as 0 here instead of being refused, unlike the "--frames"
             // values below.
             EXPECT_EQ(o.trace_from, 0);
             EXPECT_EQ(o.trace_to, 24000);
         }},
        {{"--scale", "2", "--scale", "3"}, PARSE_RUN, [](const LaunchOptions& o) { EXPECT_EQ(o.scale, 3); }},
        {{"--scale", "  +7x"}, PARSE_RUN, [](const LaunchOptions& o) { EXPECT_EQ(o.scale, 7); }},
        {{"--scale", "-1"}, PARSE_USAGE},
        {{"--scale", "abc"}, PARSE_RUN, [](const LaunchOptions& o) { EXPECT_EQ(o.scale, 0); }},
        {{"first", "--roms", "second"}, PARSE_RUN, [](const LaunchOptions& o) { EXPECT_STREQ(o.roms, "second"); }},
        {{"first", "second"}, PARSE_USAGE},
        {{"--roms", "first", "second"}, PARSE_USAGE},
        {{"--turbo", "-7", "--headless", "--frames", "10"}, PARSE_USAGE},
        {{"--turbo", "-1", "--headless", "--frames", "10"}, PARSE_RUN,
         [](const LaunchOptions& o) {
             // Turbo accepts -1 and 2 but refuses -7 and 3.
             EXPECT_EQ(o.turbo, -1);
             EXPECT_EQ(o.frames, 10);
             EXPECT_EQ(o.headless, 1);
         }},
        {{"--turbo", "3"}, PARSE_USAGE},
        {{"--turbo", "2"}, PARSE_RUN, [](const LaunchOptions& o) { EXPECT_EQ(o.turbo, 2); }},
        {{"--headless"}, PARSE_USAGE},
        {{"--headless", "--frames", "0"}, PARSE_USAGE},
        {{"--frames", "many", "--headless"}, PARSE_USAGE},
        {{"--frames", "5"}, PARSE_RUN, [](const LaunchOptions& o) { EXPECT_EQ(o.headless, 0); }},
        {{"--date", "2024-05-06"}, PARSE_USAGE},
        // Numbers that are not whole numbers in range, and checks that would
        // check nothing, are usage errors rather than something else run.
        {{"--headless", "--frames", "1e3"}, PARSE_USAGE},
        {{"--headless", "--frames", "10x"}, PARSE_USAGE},
        {{"--headless", "--frames", "99999999999"}, PARSE_USAGE},
        {{"--turbo", "1.5"}, PARSE_USAGE},
        {{"--headless", "--frames", "5", "--test-state", "0"}, PARSE_USAGE},
        {{"--headless", "--frames", "5", "--test-state", "-3"}, PARSE_USAGE},
        {{"--date", "2024-13-06-07-08-09-1"}, PARSE_USAGE},
        {{"--date", "2023-02-29-07-08-09-1"}, PARSE_USAGE},
        {{"--date", "2024-02-29-24-08-09-1"}, PARSE_USAGE},
        {{"--date", "2024-02-29-07-60-09-1"}, PARSE_USAGE},
        {{"--date", "2024-02-29-07-08-09-7"}, PARSE_USAGE},
        {{"--date", "2024-05-06-07-08-09-1-2"}, PARSE_USAGE},
        {{"--date", "2024-05--6-07-08-09-1"}, PARSE_USAGE},
        {{"--date", "99999999999-05-06-07-08-09-1"}, PARSE_USAGE},
        {{"--date", "2024-02-29-23-59-59-4"}, PARSE_RUN, [](const LaunchOptions& o) { EXPECT_EQ(o.date[2], 29); }},
        {{"--date", "2024-05-06-07-08-09-1"}, PARSE_RUN,
         [](const LaunchOptions& o) {
             const int32_t expect[7] = {2024, 5, 6, 7, 8, 9, 1};
             // Fields are year, month, day, hour, minute and second, then a last value that is
             // accepted at 1 and 4 and refused at 7.
             for (int i = 0; i < 7; ++i) EXPECT_EQ(o.date[i], expect[i]) << i;
             EXPECT_EQ(o.date_given, 1);
         }},
        {{"--headless", "--frames", "9", "--screenshots", "1,2", "--output", "out", "--script", "s.txt", "--wav",
          "a.wav", "--inputs", "in.log", "--fingerprints", "f.txt", "--dump", "3", "--test-state", "4",
          "--sound-catalog", "c.txt", "--test-sounds", "--blood", "--no-audio", "--empty-sram", "--trace", "z.txt",
          "game.zip"},
         PARSE_RUN,
         [](const LaunchOptions& o) {
             EXPECT_STREQ(o.screenshots, "1,2");
             EXPECT_STREQ(o.output, "out");
             EXPECT_STREQ(o.script, "s.txt");
             EXPECT_STREQ(o.wav, "a.wav");
             EXPECT_STREQ(o.inputs, "in.log");
             EXPECT_STREQ(o.fingerprints, "f.txt");
             EXPECT_STREQ(o.dump, "3");
             EXPECT_EQ(o.test_state, 4u);
             EXPECT_STREQ(o.sound_catalog, "c.txt");
             EXPECT_STREQ(o.trace, "z.txt");
             EXPECT_STREQ(o.roms, "game.zip");
             // Each flag counts 1 when set, so a sum of 4 means all four were given.
             EXPECT_EQ(o.test_sounds + o.blood + o.no_audio + o.empty_sram, 4);
             // These are the values when no "--turbo" or "--date" is given.
             EXPECT_EQ(o.turbo, -1);
             EXPECT_EQ(o.date_given, 0);
         }},
    };
    for (const Case& c : cases) {
        // argv[0] holds a program name so the case's arguments start at index 1, as in main's
        // argv. The const_cast only matches the parser's char** parameter.
        std::vector<char*> argv = {const_cast<char*>("tarn")};
        std::string label;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            label += std::string(a) + " ";
        }
        // Labels any failure inside the loop with the case's arguments joined by spaces.
        SCOPED_TRACE(label);
        LaunchOptions o;
        ASSERT_EQ(parse_launch_options(int(argv.size()), argv.data(), o), c.result);
        // Runs the check only when parsing should succeed, since other results leave nothing in o
        // to test.
        if (c.result == PARSE_RUN) c.check(o);
    }
}

TEST(LaunchOptionsParse, DecimalIntegers) {
    const std::pair<const char*, int32_t> cases[] = {
        {"42", 42}, {" \t-17", -17}, {"+8", 8}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-", 0},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    // Leading whitespace and a sign are taken, reading stops at the first non-digit, no digits
    // give 0, and out-of-range values clamp to the int32 limits, so "12abc" gives 12 and
    // "99999999999" gives INT32_MAX.
    for (auto [text, value] : cases) EXPECT_EQ(option_integer(text), value) << '"' << text << '"';
}

}  // namespace

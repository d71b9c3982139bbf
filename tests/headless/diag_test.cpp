// The diagnostics of the headless runner, run through the built program on
// the demo cartridge (and the stand-in game for the object report): each
// trace's first lines are checked for their format, and bad values stop the
// run before anything is written.
// GCC 12 warns falsely inside <regex> when building with the sanitizers.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "headless/diag.h"
#include "run_program.h"

namespace {

// The running test's own folder, where its runs and files go.
std::string work() { return test_scratch::test_dir().string(); }
const std::string DATE = "2026-12-15-12-00-00-2";

using run_program::quote;
using run_program::RunResult;
using run_program::slurp;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Runs tarn headless on `roms` for `frames` frames with the environment
// assignments and extra arguments.
RunResult run(const std::string& name, const std::vector<std::string>& env, int frames,
              const std::vector<std::string>& extra = {}, const std::string& roms = TARN_DEMO_DIR) {
    const std::string dir = work() + "/" + name;
    std::filesystem::create_directories(dir);
    std::string assignments;
    for (const std::string& e : env) {
        const size_t eq = e.find('=');
        assignments.append(" ").append(e, 0, eq + 1).append(quote(e.substr(eq + 1)));
    }
    std::vector<std::string> args = {"--headless", "--roms", roms, "--frames", std::to_string(frames), "--date", DATE};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program::run_tarn(dir, assignments, args);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& l : lines_of(text))
        if (l.rfind(prefix, 0) == 0) found.push_back(l);
    return found;
}

// The BIOS's reset vector: the first instruction the board runs, once, in
// frame 0. Words of the release file are stored low byte first.
std::string entry_pc() {
    const std::string bios = slurp(std::string(TARN_DEMO_DIR) + "/tarn_bios.bin");
    auto word = [&](size_t at) { return static_cast<uint8_t>(bios[at]) | static_cast<uint8_t>(bios[at + 1]) << 8; };
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(word(4) << 16 | word(6)));
    return text;
}

const std::string HEX6 = "[0-9A-F]{6}", HEX8 = "[0-9A-F]{8}";
const std::string REGS8 = "( D[0-7]=" + HEX8 + "){8}";

std::string expand(std::string s) {
    for (size_t at; (at = s.find("$W")) != std::string::npos;) s.replace(at, 2, work());
    for (size_t at; (at = s.find("$PC")) != std::string::npos;) s.replace(at, 3, entry_pc());
    return s;
}

struct TraceCase {
    const char* variable;
    const char* value;    // "$W" stands for the work folder, "$PC" for the BIOS entry
    const char* file;     // the trace's file under $W, or nullptr for standard output
    std::string select;   // lines of this trace begin with this pattern
    std::string pattern;  // and each of them matches this one whole
    size_t at_least;      // lines expected (0: the variable only shapes another trace)
};

// One run of 182 frames with every trace on at once; the traces do not
// disturb one another, and one run keeps the test quick.
TEST(Diagnostics, EachTraceHasItsFormat) {
    const std::string box = "[- 0-9]{3}[0-9]";
    const TraceCase cases[] = {
        {"QW_TRACE_INSTR", "$W/instr.txt,0,2000", "instr.txt", "C=", "^C=[0-9]+ " + HEX6 + ":" + REGS8 + "$", 20},
        {"QW_TRACE_REGS", "1", nullptr, "", "", 0},
        {"QW_WATCH_PC", "$PC,0", nullptr, "W f=[0-9]+ c=",
         "^W f=0 c=[0-9]+ ret=[0-9A-F]{6,8}" + REGS8 + "( A[0-6]=" + HEX8 + "){7} \\[A0\\]=[0-9A-F]{48}$", 1},
        {"QW_COUNT_PC", "$PC", nullptr, "PC ",
         "^PC " + HEX6 + ": 1 times in 182 frames; frames without passing: 181 \\(99\\.5%\\)$", 1},
        {"QW_COUNT_FILE", "$W/count.txt", "count.txt", "", "^10{181}$", 1},
        {"QW_WATCH_W", "10FE01", nullptr, "W f=[0-9]+ pc=",
         "^W f=[0-9]+ pc=" + HEX6 + " a=10FE00 v=[0-9A-F]{4} mask=[0-9A-F]{4}$", 1},
        {"QW_TRACE_READS", "$W/reads.txt", "reads.txt", "",
         "^[0-9]+\\.[0-9]{3} pc=" + HEX6 + " 3[0-9A-F]{5} [0-9A-F]{4}$", 1},
        {"QW_REGISTERS", "1", "fp.txt", "R ", "^R [0-9]+ " + HEX6 + " [0-9A-F]{4}( " + HEX8 + "){16} exceso=-?[0-9]+$",
         182},
        {"QW_DUMP_SPRITES", "180,$W/sprites.txt", "sprites.txt", "",
         "^[ 0-9]{2}[0-9] box " + box + "," + box + "-" + box + "," + box +
             " scb2 [0-9A-F]{4} scb3 [0-9A-F]{4} scb4 [0-9A-F]{4} tile0 [0-9A-F]{5} attr [0-9A-F]{4}$",
         10},
    };
    std::vector<std::string> env;
    for (const TraceCase& c : cases) env.push_back(std::string(c.variable) + "=" + expand(c.value));
    const RunResult r = run("formats", env, 182, {"--fingerprints", work() + "/fp.txt"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const TraceCase& c : cases) {
        if (c.at_least == 0) continue;
        SCOPED_TRACE(c.variable);
        const std::string text = c.file ? slurp(work() + "/" + c.file) : r.out;
        const std::regex select("^" + c.select + ".*"), pattern(c.pattern);
        std::vector<std::string> lines;
        for (const std::string& l : lines_of(text))
            if (std::regex_match(l, select)) lines.push_back(l);
        ASSERT_GE(lines.size(), c.at_least) << text.substr(0, 400);
        for (size_t i = 0; i < std::min<size_t>(lines.size(), 5); ++i)
            EXPECT_TRUE(std::regex_match(lines[i], pattern)) << lines[i];
    }
}

TEST(Diagnostics, InstructionTraceKeepsToItsCycleWindow) {
    const RunResult r = run("window", {"QW_TRACE_INSTR=" + work() + "/window.txt,1000,1500"}, 2);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(slurp(work() + "/window.txt"));
    ASSERT_FALSE(lines.empty());
    const std::regex plain("^C=[0-9]+ " + HEX6 + ":$");
    long long last = -1;
    for (const std::string& l : lines) {
        EXPECT_TRUE(std::regex_match(l, plain)) << l;
        const long long c = std::atoll(l.c_str() + 2);
        EXPECT_GE(c, 1000);
        EXPECT_LE(c, 1500);
        EXPECT_GT(c, last);
        last = c;
    }
}

// Pokes and the forced flag are seen in the RAM dumps; the vertical-blank
// dumps have their sizes.
TEST(Diagnostics, PokesFlagAndVerticalBlankDumps) {
    const std::string out = work() + "/ram";
    ::mkdir(out.c_str(), 0755);
    const RunResult r = run("pokes",
                            {"QW_POKE=20,10FE10,AB;5,200000,1;", "QW_KILL_FLAG=FE00,30,40", "QW_DUMP_V=1,20",
                             "QW_DUMP_DIR=" + out, "QW_DUMP_VRAM=1"},
                            45, {"--dump", "19,20,29,35", "--output", out});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("QW_POKE: 200000 is outside work RAM"), std::string::npos) << r.err;
    auto byte = [&](int frame, size_t offset) {
        char name[64];
        std::snprintf(name, sizeof name, "/ram_port_%06d.bin", frame);
        const std::string ram = slurp(out + name);
        return ram.size() == 65536 ? static_cast<uint8_t>(ram[offset]) : -1;
    };
    EXPECT_NE(byte(19, 0xFE10), 0xAB);
    EXPECT_EQ(byte(20, 0xFE10), 0xAB);
    EXPECT_NE(byte(29, 0xFE00), 0xFF);
    EXPECT_EQ(byte(35, 0xFE00), 0xFF);
    EXPECT_EQ(slurp(out + "/ram_port_v000001.bin").size(), 65536u);
    EXPECT_EQ(slurp(out + "/ram_port_v000020.bin").size(), 65536u);
    EXPECT_EQ(slurp(out + "/vram_port_v000020.bin").size(), 0x8800u * 2);
    EXPECT_FALSE(exists(out + "/ram_port_v000002.bin"));
}

TEST(Diagnostics, SpriteCaptureIsABitmapWithMagentaWhereNoSpriteDrew) {
    const std::string bmp = work() + "/capture.bmp";
    std::remove(bmp.c_str());
    const RunResult r = run("capture", {"QW_CAPTURE_SPRITES=180,0,380," + bmp}, 182);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string image = slurp(bmp);
    ASSERT_EQ(image.size(), 215094u);
    size_t magenta = 0, other = 0;
    for (size_t at = 54; at + 2 < image.size(); at += 3) {
        const bool m = static_cast<uint8_t>(image[at]) == 0xFF && image[at + 1] == 0 &&
                       static_cast<uint8_t>(image[at + 2]) == 0xFF;
        (m ? magenta : other)++;
    }
    EXPECT_GT(magenta, 0u);
    EXPECT_GT(other, 0u);
}

// The stand-in game keeps the object list the profile describes; its first
// saucer appears soon after the game starts.
TEST(Diagnostics, ObjectReportListsEachObjectOnce) {
    const RunResult r = run("life", {"QW_TRACE_LIFE=1"}, 440,
                            {"--script", std::string(TARN_SOURCE_DIR) + "/demo/standin/full_game.txt"},
                            TARN_STANDIN_DIR);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = starting(r.out, "life ");
    ASSERT_FALSE(lines.empty()) << r.out;
    const std::regex pattern("^life f=[0-9]+ m=1 obj=10[0-9A-F]{4} rt=" + HEX6 + " life=[0-9]+ parent=" + HEX6 + "$");
    for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, pattern)) << l;
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i].substr(lines[i].find("obj=")), lines[0].substr(lines[0].find("obj="))) << "repeated";
}

// QW_KILL_ENEMIES from frame 0 clears the weak saucers before player 1's
// shots reach them, so the score stays 0; from a frame never reached it does
// nothing.
TEST(Diagnostics, KillEnemiesRemovesTheWeakEnemiesFromItsFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
        bool scored;
    };
    const Case cases[] = {
        {"kill_none", {}, true},
        {"kill_from_0", {"QW_KILL_ENEMIES=300,0"}, false},
        {"kill_later", {"QW_KILL_ENEMIES=300,100000"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(c.name, c.env, 660,
                                {"--script", std::string(TARN_SOURCE_DIR) + "/demo/standin/full_game.txt", "--dump",
                                 "659", "--output", work() + "/" + c.name},
                                TARN_STANDIN_DIR);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string ram = slurp(work() + "/" + c.name + "/ram_port_000659.bin");
        ASSERT_EQ(ram.size(), 65536u);
        EXPECT_EQ(ram.substr(0xC46A, 4) != std::string(4, '\0'), c.scored) << "player 1's score";
    }
}

// Bad values: diag_check refuses each with a message naming the variable.
TEST(Diagnostics, BadValuesAreRefusedWithTheVariablesName) {
    const std::pair<const char*, const char*> cases[] = {
        {"QW_TRACE_INSTR", "t.txt,-5,10"},
        {"QW_TRACE_INSTR", "t.txt,20,10"},
        {"QW_TRACE_INSTR", "t.txt,0,99999999999999999999"},
        {"QW_TRACE_INSTR", "t.txt,0"},
        {"QW_TRACE_INSTR", ",0,10"},
        {"QW_WATCH_PC", "zz"},
        {"QW_WATCH_PC", "1000000,0"},
        {"QW_WATCH_PC", "400,-1"},
        {"QW_COUNT_PC", "-4"},
        {"QW_COUNT_PC", ""},
        {"QW_WATCH_W", "12G"},
        {"QW_KILL_FLAG", "FE00"},
        {"QW_KILL_FLAG", "10000,1"},
        {"QW_KILL_FLAG", "FE00,10,5"},
        {"QW_KILL_ENEMIES", "300"},
        {"QW_KILL_ENEMIES", "300,x"},
        {"QW_KILL_ENEMIES", "40000,0"},
        {"QW_TRACE_LIFE", "abc"},
        {"QW_TRACE_LIFE", "-1"},
        {"QW_TRACE_LIFE", "99999999999"},
        {"QW_POKE", "5,10FE00,1FF"},
        {"QW_POKE", "5,10FE00,1;x"},
        {"QW_DUMP_V", "1,,2"},
        {"QW_DUMP_SPRITES", "10"},
        {"QW_CAPTURE_SPRITES", "1,5,400,c.bmp"},
        {"QW_CAPTURE_SPRITES", "1,9,5,c.bmp"},
        {"QW_SAVE_STATE", "x,s.st"},
        {"QW_CATALOG_PREFIX", "1,100"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        ::setenv(name, value, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(diag_check(), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        ::unsetenv(name);
        EXPECT_EQ(err.rfind(std::string(name) + ": ", 0), 0u) << err;
    }
    // The good forms of the same variables pass.
    const std::pair<const char*, const char*> good[] = {
        {"QW_TRACE_INSTR", "a,b.txt,0,10"}, {"QW_WATCH_PC", "c00404"}, {"QW_KILL_FLAG", "FE00,10"},
        {"QW_KILL_ENEMIES", "300,0"}, {"QW_POKE", "5,10FE00,1;6,10FE01,FF;"}, {"QW_CAPTURE_SPRITES", "1,0,380,c.bmp"},
    };
    for (const auto& [name, value] : good) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        ::setenv(name, value, 1);
        EXPECT_EQ(diag_check(), 0);
        ::unsetenv(name);
    }
}

// Through the program: exit code 2 before any output or trace file is made.
TEST(Diagnostics, ABadValueStopsTheRunBeforeAnythingIsWritten) {
    const std::string wav = work() + "/bad.wav", fp = work() + "/bad_fp.txt", trace = work() + "/bad_trace.txt",
                      instr = work() + "/bad_instr.txt";
    for (const std::string& f : {wav, fp, trace, instr}) std::remove(f.c_str());
    const RunResult r = run("bad", {"QW_TRACE_INSTR=" + instr + ",0,100", "QW_POKE=5,10FE00,1FF"}, 5,
                            {"--wav", wav, "--fingerprints", fp, "--trace", trace});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err.rfind("QW_POKE: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    for (const std::string& f : {wav, fp, trace, instr}) EXPECT_FALSE(exists(f)) << f;
}

// A trace file that cannot be made gets one message; the run still plays
// all its frames, and the exit code tells that an output is missing.
TEST(Diagnostics, TraceFileThatCannotBeCreatedLeavesTheRunGoing) {
    const RunResult r = run("unwritable", {"QW_TRACE_INSTR=" + work() + "/no/such/folder/t.txt,0,100"}, 5);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("frames: 5 in "), std::string::npos) << r.out;
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("QW_TRACE_INSTR: could not create ", 0), 0u) << r.err;
}

}  // namespace

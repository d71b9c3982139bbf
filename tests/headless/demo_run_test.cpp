// Runs the built program headless on the demo cartridge and checks what it
// writes: fingerprints against a golden file, the snapshot round trip, the
// WAV file, the sound catalogue, and the answers to bad input.
//
// To regenerate the golden fingerprints on purpose after a deliberate change
// of the emulation or the cartridge:
//   TARN_UPDATE_GOLDEN=1 ./build/headless_tests --gtest_filter='DemoRun.Fingerprints*'
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "settings/options.h"
#include "features/machine.h"
#include "headless/headless.h"
#include "run_program.h"

namespace {

// The running test's own folder, where its runs and files go.
std::string work() { return test_scratch::test_dir().string(); }
const std::string SCRIPT = std::string(TARN_SOURCE_DIR) + "/scripts/demo.script";
const std::string DATE = "2026-12-15-12-00-00-2";

using run_program::quote;
using run_program::RunResult;
using run_program::slurp;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Runs tarn with the arguments (and optional environment assignments), in a
// folder of its own under the work folder.
RunResult run_tarn(const std::string& name, const std::vector<std::string>& args, const std::string& env = "") {
    const std::string dir = work() + "/" + name;
    std::filesystem::create_directories(dir);
    return run_program::run_tarn(dir, env, args);
}

std::vector<std::string> headless(int frames) {
    return {"--headless", "--roms", TARN_DEMO_DIR, "--frames", std::to_string(frames), "--date", DATE};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
           static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// The temporary files (".tmp") left in a folder.
std::vector<std::string> temporaries_in(const std::string& dir) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(dir, ignored))
        if (e.path().filename().string().find(".tmp") != std::string::npos) found.push_back(e.path().string());
    return found;
}

TEST(DemoRun, FingerprintsMatchTheGoldenFileAndASnapshotRestoresTheMachine) {
    const std::string fp = work() + "/fingerprints.txt";
    const RunResult r = run_tarn("golden", headless(600) + std::vector<std::string>{"--script", SCRIPT, "--fingerprints",
                                                                              fp, "--test-state", "60"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("frames: 600 in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unmapped reads: 0  unmapped writes: 0  watchdog resets: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("60 frames after saving"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": IDENTICAL\n"), std::string::npos) << r.out;

    const std::string golden_path = std::string(TARN_GOLDEN_DIR) + "/demo_fingerprints.txt";
    const std::string got = slurp(fp);
    if (std::getenv("TARN_UPDATE_GOLDEN")) {
        std::ofstream(golden_path, std::ios::binary) << got;
        GTEST_SKIP() << "golden file rewritten: " << golden_path;
    }
    const std::string want = slurp(golden_path);
    ASSERT_FALSE(want.empty()) << "no golden file at " << golden_path;
    if (got != want) {
        // Name the first line that differs; the frame number tells where to look.
        std::istringstream a(got), b(want);
        std::string la, lb;
        int line = 1;
        while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
        FAIL() << "fingerprints differ from line " << line << ":\n  got  " << la << "\n  want " << lb;
    }
}

TEST(DemoRun, WavHoldsEverySampleOfTheRunWithTheFinalHeader) {
    const int frames = 900;
    const std::string wav = work() + "/demo.wav";
    const RunResult r = run_tarn("wav", headless(frames) + std::vector<std::string>{"--wav", wav});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string w = slurp(wav);
    ASSERT_GE(w.size(), 44u);
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(w, 16), 16u);
    EXPECT_EQ(le32(w, 20), 1u | 2u << 16);  // PCM, two channels
    EXPECT_EQ(le32(w, 24), 55555u);
    EXPECT_EQ(le32(w, 28), 222220u);
    EXPECT_EQ(le32(w, 32), 4u | 16u << 16);
    EXPECT_EQ(w.substr(36, 4), "data");
    const uint32_t data = le32(w, 40);
    EXPECT_EQ(data, w.size() - 44);
    EXPECT_EQ(le32(w, 4), 36 + data);

    // The run ends at the start of line 240 of its last frame: frames × 202,752
    // cycles at 12 MHz, sampled at 55,555 Hz.
    const double expected = frames * 202752.0 / 12e6 * 55555.0;
    EXPECT_NEAR(data / 4.0, expected, 2.0);

    // Every part of the sound driver is heard where the cartridge plays it
    // (its timeline is in demo/README.md): each part makes the left channel
    // louder than the same span just before it, or brighter (more energy in
    // the sample-to-sample differences) for the drums and the noise, which
    // sit on top of a tune that is already playing.
    const auto* samples = reinterpret_cast<const int16_t*>(w.data() + 44);
    const size_t count = data / 4;
    const double per_frame = 202752.0 / 12e6 * 55555.0;
    auto measure = [&](int from, int to, bool bright) {
        const size_t a = static_cast<size_t>(from * per_frame), b = std::min(count, size_t(to * per_frame));
        double sum = 0;
        for (size_t i = a + 1; i < b; ++i) {
            const double v = bright ? samples[2 * i] - samples[2 * i - 2] : samples[2 * i];
            sum += v * v;
        }
        return b > a + 1 ? std::sqrt(sum / double(b - a - 1)) : 0.0;
    };
    struct Part {
        const char* name;
        int start, frames;
        bool bright;
    };
    const Part parts[] = {
        {"ADPCM-A drums", 408, 60, true}, {"SSG arpeggio", 648, 50, false},
        {"SSG noise", 738, 35, true},     {"ADPCM-B voice", 828, 70, false},
    };
    EXPECT_LT(measure(20, 160, false), 50.0) << "silence before the tune";
    EXPECT_GT(measure(168, 228, false), 1000.0) << "the FM tune";
    for (const Part& p : parts) {
        const double before = measure(p.start - p.frames, p.start, p.bright);
        const double during = measure(p.start, p.start + p.frames, p.bright);
        EXPECT_GT(during, before * 1.12) << p.name << ": " << before << " before, " << during << " during";
    }
}

TEST(DemoRun, ScreenshotsAndDumpsFollowTheirFrameLists) {
    const std::string dir = work() + "/shots";
    ::mkdir(dir.c_str(), 0755);
    for (const char* name : {"port_000000.bmp", "port_000002.bmp", "port_000005.bmp", "ram_port_000003.bin"})
        std::remove((dir + "/" + name).c_str());
    const RunResult r = run_tarn("shots", headless(6) + std::vector<std::string>{"--screenshots", "0,2,x,5", "--dump",
                                                                           "3,3", "--output", dir});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(dir + "/port_000000.bmp").size(), 215094u);
    EXPECT_EQ(slurp(dir + "/port_000002.bmp").size(), 215094u);
    EXPECT_FALSE(exists(dir + "/port_000005.bmp")) << "reading the list stops at the first non-number";
    EXPECT_EQ(slurp(dir + "/ram_port_000003.bin").size(), 65536u);
}

TEST(DemoRun, SoundCatalogueListsTheDriversCommands) {
#ifdef TARN_SANITIZED
    // 256 commands of up to several emulated seconds each: minutes under the
    // sanitizers, and the sound board has memory-checked tests of its own.
    GTEST_SKIP() << "too slow under the sanitizers";
#endif
    const std::string catalog = work() + "/catalog.txt";
    const RunResult r = run_tarn("catalog", headless(1) + std::vector<std::string>{"--sound-catalog", catalog});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream in(slurp(catalog));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "# cmd\tseconds\tloop\tpeak\tfm\tssg\tadpcm_a\tadpcm_b");
    struct Row {
        double seconds;
        int peak;
        unsigned notes[4];  // FM, SSG, ADPCM-A, ADPCM-B
    };
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        unsigned cmd;
        Row r{};
        ASSERT_EQ(std::sscanf(line.c_str(), "%X\t%lf\t%*d\t%d\t%u\t%u\t%u\t%u", &cmd, &r.seconds, &r.peak,
                              &r.notes[0], &r.notes[1], &r.notes[2], &r.notes[3]),
                  7)
            << line;
        ASSERT_EQ(cmd, rows.size());
        rows.push_back(r);
    }
    ASSERT_EQ(rows.size(), 256u);
    // The driver's commands (demo/README.md) with the part each one plays.
    struct Expect {
        unsigned cmd;
        int part;
        double min_seconds, max_seconds;
    };
    const Expect sounds[] = {
        {0x01, 0, 10.0, 41.0},  // the FM tune, 15.5 s and looping
        {0x10, 1, 0.5, 3.0},    // SSG arpeggio
        {0x11, 1, 0.2, 3.0},    // SSG noise burst
        {0x20, 3, 0.8, 4.0},    // ADPCM-B voice
        {0x21, 2, 0.1, 4.0},    // ADPCM-A explosion
    };
    for (const Expect& e : sounds) {
        const Row& r = rows[e.cmd];
        EXPECT_GT(r.peak, 64) << "command " << e.cmd;
        EXPECT_GT(r.notes[e.part], 0u) << "command " << e.cmd;
        EXPECT_GE(r.seconds, e.min_seconds) << "command " << e.cmd;
        EXPECT_LE(r.seconds, e.max_seconds) << "command " << e.cmd;
    }
    EXPECT_EQ(rows[0x7F].peak, 0) << "the ping makes no sound";
    EXPECT_EQ(rows[0x7F].seconds, 0.0);
}

struct BadInput {
    const char* name;
    std::vector<std::string> args;
    std::string env;
    int code;
    std::string message;  // on standard error
};

TEST(DemoRun, BadInputGetsItsMessageAndExitCodeAndLeavesNothingHalfWritten) {
    const std::string bad_script = work() + "/bad.script";
    std::ofstream(bad_script) << "# comment\n0 10 right\n5 6 jump\n";
    const std::string short_state = work() + "/short.state";
    std::ofstream(short_state) << "QWVXEST";
    const std::string wav = work() + "/never.wav";
    const std::string missing = work() + "/no/such/file";

    const std::vector<BadInput> cases = {
        {"unknown_word", {"--script", bad_script, "--wav", wav}, "", 2, "Unknown input in script: jump\n"},
        {"missing_script", {"--script", missing, "--wav", wav}, "", 2, "Could not open script " + missing + "\n"},
        {"missing_log", {"--inputs", missing, "--wav", wav}, "", 2, "Could not open " + missing + "\n"},
        {"wrong_state", {"--wav", wav}, "QW_LOAD_STATE=" + quote(short_state), 2,
         "QW_LOAD_STATE: " + short_state + " is not a state of this version (not a machine snapshot)\n"},
        {"unwritable_wav", {"--wav", missing}, "", 1, "Could not create " + missing + "\n"},
    };
    for (const BadInput& c : cases) {
        std::remove(wav.c_str());
        const RunResult r = run_tarn(c.name, headless(5) + c.args, c.env);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, c.message) << c.name;
        EXPECT_EQ(r.out.find("frames:"), std::string::npos) << c.name << ": no frame may run";
        EXPECT_FALSE(exists(wav)) << c.name << ": the WAV file must not be left behind";
        EXPECT_EQ(temporaries_in(work()), std::vector<std::string>{}) << c.name;
    }

    // An output folder that cannot be made (a file lies on its way): the
    // run stops before its first frame, with the reason, and exit code 1.
    const std::string blocked = bad_script + "/shots";
    const RunResult r = run_tarn("unwritable_output", headless(3) + std::vector<std::string>{"--screenshots", "1", "--output",
                                                                                       blocked});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("Could not create the output folder " + blocked + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.out.find("frames:"), std::string::npos) << "no frame may run";
}

// Outputs on a full disk (a file size limit of 512 bytes, with the signal
// it raises ignored, so that writes fail as on a full disk) or in a folder
// that does not exist: each failure is named, the file the name held before
// is left as it was (streams written as the run goes included), no
// temporary is left behind, and the run's exit code is 1.
TEST(DemoRun, OutputsThatCannotBeWrittenFailTheRun) {
    const std::string dir = work() + "/full";
    ::mkdir(dir.c_str(), 0755);
    const std::string missing = work() + "/no/such/folder";
    const std::string full = "trap '' XFSZ; ulimit -f 1;";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string env;
        std::string file;  // the output named in the message
    };
    const std::vector<Case> cases = {
        {"wav_full_disk", {"--wav", dir + "/sound.wav"}, full, dir + "/sound.wav"},
        {"fingerprints_full_disk", {"--fingerprints", dir + "/f.txt"}, full, dir + "/f.txt"},
        {"fingerprints_missing", {"--fingerprints", missing + "/f.txt"}, "", missing + "/f.txt"},
        {"dump_full_disk", {"--dump", "1", "--output", dir}, full, dir + "/ram_port_000001.bin"},
        {"shot_full_disk", {"--screenshots", "2", "--output", dir}, full, dir + "/port_000002.bmp"},
        {"state_full_disk", {}, full + " QW_SAVE_STATE=" + quote("2," + dir + "/s.state"), dir + "/s.state"},
    };
    for (const Case& c : cases) {
        for (const char* f : {"/sound.wav", "/f.txt", "/ram_port_000001.bin", "/port_000002.bmp", "/s.state"})
            std::ofstream(dir + f) << "old contents";
        const RunResult r = run_tarn(c.name, headless(20) + c.args, c.env);
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_EQ(r.err, "Could not write " + c.file + "\n") << c.name;
        if (c.file.rfind(dir, 0) == 0) {
            EXPECT_EQ(slurp(c.file), "old contents") << c.name;
        } else {
            EXPECT_FALSE(exists(c.file)) << c.name;
        }
        EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{}) << c.name;
    }

    // An output folder that does not exist yet is made before the run, so
    // the dump lands in it.
    const std::string made = work() + "/made_for_dump/here";
    std::remove((made + "/ram_port_000001.bin").c_str());
    const RunResult r = run_tarn("dump_made", headless(20) + std::vector<std::string>{"--dump", "1", "--output", made});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(exists(made + "/ram_port_000001.bin"));
}

// Outputs that are not plain files stay what they are: a pipe is written in
// place (the WAV header, which cannot be mended there, announces the largest
// size), and a link is followed to the file it names and stays a link.
TEST(DemoRun, OutputsThatAreNotPlainFilesStayWhatTheyAre) {
    const std::string fifo = work() + "/sound.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string heard;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        heard.assign(std::istreambuf_iterator<char>(in), {});
    });
    const RunResult piped = run_tarn("pipe", headless(60) + std::vector<std::string>{"--wav", fifo});
    reader.join();
    EXPECT_EQ(piped.code, 0) << piped.err;
    struct stat st;
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_GT(heard.size(), 44u + 4 * 55555 / 2);
    EXPECT_EQ(heard.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(heard, 40), 0xFFFFFFD8u);
    EXPECT_EQ(le32(heard, 4), 0xFFFFFFFCu);
    EXPECT_EQ((heard.size() - 44) % 4, 0u);

    ::mkdir((work() + "/real").c_str(), 0755);
    std::ofstream(work() + "/real/sound.wav") << "old contents";
    const std::vector<std::pair<std::string, std::string>> links = {
        {"sound.wav", "real/sound.wav"}, {"f.txt", "real/f.txt"}, {"trace.txt", "real/trace.txt"}};
    for (const auto& [link, target] : links) ASSERT_EQ(::symlink(target.c_str(), (work() + "/" + link).c_str()), 0);
    const RunResult linked =
        run_tarn("links", headless(60) + std::vector<std::string>{"--wav", work() + "/sound.wav", "--fingerprints",
                                                                  work() + "/f.txt", "--trace", work() + "/trace.txt"});
    EXPECT_EQ(linked.code, 0) << linked.err;
    for (const auto& [link, target] : links) {
        ASSERT_EQ(::lstat((work() + "/" + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
        EXPECT_TRUE(exists(work() + "/" + target)) << target;
    }
    const std::string w = slurp(work() + "/real/sound.wav");
    ASSERT_GT(w.size(), 44u);
    EXPECT_EQ(le32(w, 40), w.size() - 44);
    EXPECT_NE(slurp(work() + "/real/f.txt").find("F 59"), std::string::npos);
    EXPECT_EQ(temporaries_in(work()), std::vector<std::string>{});
    EXPECT_EQ(temporaries_in(work() + "/real"), std::vector<std::string>{});
}

// Paths longer than any fixed buffer are used whole: two screenshots in a
// folder with a very long name keep their own names.
TEST(DemoRun, LongPathsAreNeverCut) {
    std::string dir = work();
    ::mkdir(dir.c_str(), 0755);
    dir += "/long";
    ::mkdir(dir.c_str(), 0755);
    while (dir.size() < 1300) {
        dir += "/" + std::string(200, 'd');
        ::mkdir(dir.c_str(), 0755);
    }
    const RunResult r = run_tarn("long_output", headless(3) + std::vector<std::string>{"--screenshots", "0,1", "--output", dir});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(dir + "/port_000000.bmp").size(), 215094u);
    EXPECT_EQ(slurp(dir + "/port_000001.bmp").size(), 215094u);

    // A game location longer than the set can keep is refused, not cut to
    // another folder that happens to exist.
    const std::string roms = std::string(TARN_DEMO_DIR) + "/" + std::string(1100, '/');
    const std::string trace = work() + "/never.trace";
    std::remove(trace.c_str());
    const RunResult lr = run_tarn("long_roms", {"--headless", "--roms", roms, "--frames", "2", "--trace", trace});
    EXPECT_EQ(lr.code, 1);
    EXPECT_NE(lr.err.find("The game location is too long"), std::string::npos) << lr.err;
    EXPECT_FALSE(exists(trace)) << "a trace file is created only once the game has loaded";
}

// Scripts and input logs are read whole: lines of any sane length, comments
// of any length, a line over 64 KiB named by number, folders and FIFOs
// refused at once, numbers out of range refused rather than misread.
TEST(DemoRun, InputFilesAreReadWholeAndChecked) {
    auto file = [](const std::string& name, const std::string& text) {
        const std::string path = work() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    std::string long_valid = "0 5";
    while (long_valid.size() < 3000) long_valid += " right a";
    std::string comment(20000, 'x');
    comment.front() = '#';
    comment.push_back('\n');
    long_valid.push_back('\n');
    const std::string fifo = work() + "/input.fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string message;  // a part of standard error
    };
    std::string huge_text = "0 1 up\n# fine\n";
    huge_text.append(70000, ' ').push_back('\n');
    const std::string huge_line = file("huge.script", huge_text);
    const std::vector<Case> cases = {
        {"long_line_and_comment", {"--script", file("long.script", comment + long_valid)}, 0, ""},
        {"line_over_limit", {"--script", huge_line}, 2, huge_line + ": line 3 is longer than 65536 bytes"},
        {"script_folder", {"--script", work()}, 2, "Could not open script " + work() + ": not a regular file"},
        {"script_fifo", {"--script", fifo}, 2, "Could not open script " + fifo + ": not a regular file"},
        {"log_folder", {"--inputs", work()}, 2, "Could not open " + work() + ": not a regular file"},
        {"script_frame_overflow", {"--script", file("big.script", "99999999999999999999999 1 up\n")}, 2,
         "line 1 has a number out of range"},
        {"log_far_frame", {"--inputs", file("far.log", "E 4000000000000 ff ff ff 1f 80\n")}, 0, ""},
        {"log_port_over_a_byte", {"--inputs", file("wide.log", "E 0 ff ff ff 1f 80\nE 2 1ff ff ff 1f 80\n")}, 2,
         "line 2 has a number out of range"},
        {"log_nan_time", {"--inputs", file("nan.log", "C 10 nan P1 fe\n")}, 2, "line 1 has a number out of range"},
        {"log_infinite_time", {"--inputs", file("inf.log", "C 10 20 P1 fe\nC inf 1 P1 fe\n")}, 2,
         "line 2 has a number out of range"},
        {"log_time_too_far", {"--inputs", file("far_time.log", "C 1e300 1 P1 fe\n")}, 2,
         "line 1 has a number out of range"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_tarn(c.name, headless(3) + c.args);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        if (c.message.empty())
            EXPECT_EQ(r.err, "") << c.name;
        else
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
    // A Z80 trace window given as NaN or beyond any time is refused, not
    // converted (the sanitizer build checks float-to-integer conversions).
    const std::string trace = work() + "/z80.trace";
    for (const char* window : {",nan,5", ",1,1e300", ",-inf"}) {
        std::remove(trace.c_str());
        const RunResult t = run_tarn("z80_trace_window", headless(2), "QW_TRACE_Z80=" + quote(trace + window));
        EXPECT_EQ(t.code, 0) << window;
        EXPECT_EQ(t.err, "sound: QW_TRACE_Z80 has a time out of range; no Z80 trace\n") << window;
        EXPECT_FALSE(exists(trace)) << window;
    }
    // A state file that is a folder is refused like any other non-state.
    const RunResult r = run_tarn("state_folder", headless(3), "QW_LOAD_STATE=" + quote(work()));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    std::remove(fifo.c_str());
}

// At the largest size a WAV header can describe (made small here) the file
// stops growing, its header stays true, and the run says so and succeeds.
TEST(DemoRun, WavStopsAtTheLargestSizeItsHeaderCanGive) {
    const std::string wav = work() + "/capped.wav";
    char error[1200] = {};
    ASSERT_EQ(vx_roms_load(vx_roms, TARN_DEMO_DIR, error, sizeof error), 0) << error;
    LaunchOptions o;
    o.headless = 1;
    o.frames = 30;
    o.wav = wav.c_str();
    const uint64_t saved = headless_wav_limit;
    headless_wav_limit = 1000;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    ASSERT_EQ(headless_prepare(o), 0);
    machine_start(o);
    const int code = headless_run(o);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    headless_wav_limit = saved;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(err, wav + " reached the largest size a WAV file can have; the rest of the sound is not written\n");
    const std::string w = slurp(wav);
    EXPECT_EQ(w.size(), 44u + 4000u);
    EXPECT_EQ(le32(w, 40), 4000u);
    EXPECT_EQ(le32(w, 4), 4036u);
}

// A run killed part-way leaves the WAV file the name held before as it was.
// The sound so far is in the temporary beside it, whose header announces no
// more than it holds and at least the last whole second written before.
TEST(DemoRun, KilledRunLeavesTheOldWavAndATrueHeader) {
    const std::string wav = work() + "/killed.wav";
    std::ofstream(wav) << "old contents";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::vector<std::string> args = headless(20000) + std::vector<std::string>{"--wav", wav};
        std::vector<char*> argv = {const_cast<char*>(TARN_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(TARN_BINARY, argv.data());
        ::_exit(127);
    }
    // Wait for three seconds of sound, then kill without warning.
    const size_t three_seconds = 44 + 3 * 222220;
    std::string temporary;
    for (int i = 0; i < 6000; ++i) {
        const std::vector<std::string> found = temporaries_in(work());
        struct stat st;
        if (found.size() == 1 && ::stat(found[0].c_str(), &st) == 0 && size_t(st.st_size) >= three_seconds) {
            temporary = found[0];
            break;
        }
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(slurp(wav), "old contents");
    ASSERT_FALSE(temporary.empty()) << "the sound goes to a temporary file beside the WAV file";
    EXPECT_EQ(temporary.rfind(wav + ".", 0), 0u) << temporary;
    const std::string w = slurp(temporary);
    ASSERT_GE(w.size(), three_seconds);
    const uint32_t data = le32(w, 40);
    EXPECT_EQ(le32(w, 4), 36 + data);
    EXPECT_LE(data, w.size() - 44);
    EXPECT_GE(data, 2u * 222220u) << "the header was not brought up to date while the run went on";
    EXPECT_EQ(data % 4, 0u);
}

TEST(DemoRun, AnInputLogDrivesTheRawPortsFrameByFrame) {
    // Coin on player 1 from frame 170 (after the boot) via the raw control port: the status
    // port's coin bit is raw here, so the same log replayed twice gives the
    // same RAM, and a log without the coin gives another.
    const std::string log_coin = work() + "/coin.log", log_idle = work() + "/idle.log";
    std::ofstream(log_coin) << "E 0 ff ff ff 1f 80\nE 170 ff ff ff 1e 80\nE 180 ff ff ff 1f 80\n";
    std::ofstream(log_idle) << "E 0 ff ff ff 1f 80\n";
    auto dump_after = [&](const std::string& log, const std::string& tag) {
        const std::string dir = work() + "/" + tag;
        ::mkdir(dir.c_str(), 0755);
        const RunResult r = run_tarn(tag, headless(200) + std::vector<std::string>{"--inputs", log, "--dump", "199",
                                                                             "--output", dir});
        EXPECT_EQ(r.code, 0) << r.err;
        return slurp(dir + "/ram_port_000199.bin");
    };
    const std::string coin = dump_after(log_coin, "log_coin");
    EXPECT_TRUE(coin == dump_after(log_coin, "log_coin_again"));
    EXPECT_TRUE(coin != dump_after(log_idle, "log_idle"));
}

}  // namespace

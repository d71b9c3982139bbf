// The headless runner's cheat variables and boss-bar report, end to end on
// the stand-in game: a one-time start mission and section, QW_CHEAT entries
// applied, refused and skipped, the log of the cheats' writes, the boss
// bar's lines, and the fast-forward run writing a boss state.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "run_program.h"
#include "scratch.h"

namespace {

using run_program::quote;
using run_program::RunResult;
using run_program::run_tarn;

// The running test's own folder, where its runs and files go.
std::string work() { return test_scratch::test_dir().string(); }

std::string slurp(const std::string& path) { return run_program::slurp(path); }

TEST(CheatsRun, VariablesDriveTheCheatsAndTheBossBarIsReported) {
    const std::string log = work() + "/pokes.txt";
    std::remove(log.c_str());
    const std::string env = "QW_BOSSBAR=1 QW_MISSION_ONCE=3 QW_SECTION_ONCE=15 QW_SPAWN_POKES=" + quote(log) +
                            " QW_CHEAT=" + quote("50,lives,0,3;400,bogus,0,1;420,lives,0,12;430,bombs,0,7");
    const RunResult r = run_tarn(work(), env,
                                 {"--headless", "--roms", TARN_STANDIN_DIR, "--frames", "520", "--script",
                                  std::string(TARN_SOURCE_DIR) + "/demo/standin/full_game.txt", "--dump", "519",
                                  "--output", work()});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string& o = r.out;
    const std::string& e = r.err;

    EXPECT_NE(o.find("start mission 3 written at frame 303\n"), std::string::npos) << o;
    EXPECT_NE(e.find("QW_CHEAT: lives not applied at frame 50 (not in game)\n"), std::string::npos) << e;
    EXPECT_EQ(e.find("bogus"), std::string::npos) << "unknown names are skipped silently";
    // The boss of mission 3 shows once hit; the first line names it.
    const size_t bar = o.find("bossbar ");
    ASSERT_NE(bar, std::string::npos) << o;
    EXPECT_NE(o.find(": DREAD CRAWLER ", bar), std::string::npos) << o;

    const std::string ram = slurp(work() + "/ram_port_000519.bin");
    ASSERT_EQ(ram.size(), 65536u);
    auto at = [&ram](uint32_t a) { return static_cast<uint8_t>(ram[a & 0xFFFF]); };
    EXPECT_EQ(at(0x10C2F5), 2) << "mission 3 (0-based 2)";
    EXPECT_EQ(at(0x101288), 9) << "lives clamped to 9";
    EXPECT_EQ(at(0x10C720), 7) << "bombs";
    // The cheats' writes, each with the frame before the counter's value:
    // after frame 303 for the start mission, before frames 420 and 430 for
    // the QW_CHEAT entries.
    const std::string pokes = slurp(log);
    EXPECT_EQ(pokes.rfind("303,10C2FD,02;303,10C2F5,02;303,10C2FF,0F;", 0), 0u) << pokes;
    EXPECT_NE(pokes.find("419,101288,09;"), std::string::npos) << pokes;
    EXPECT_NE(pokes.find("429,10C720,07;"), std::string::npos) << pokes;
}

// QW_FFWD: the boss of mission 2 is found and its state written as the
// second Boss Rush state; a mission without Boss Rush bosses is a usage error.
TEST(CheatsRun, FastForwardWritesTheBossState) {
    const std::string state = work() + "/boss2.st";
    std::remove(state.c_str());
    auto run = [](const std::string& value) {
        const RunResult r = run_tarn(work(), "QW_FFWD=" + quote(value), {"--headless", "--roms", TARN_STANDIN_DIR,
                                                                         "--frames", "1"});
        return std::make_pair(r.code, r.out + r.err);
    };
    const auto ok = run("2," + work());
    EXPECT_EQ(ok.first, 0) << ok.second;
    EXPECT_NE(ok.second.find("ffwd 1 (STORM WING): boss at frame "), std::string::npos) << ok.second;
    EXPECT_NE(ok.second.find("new game: lives 3 bombs 3 weapon 0\n"), std::string::npos) << ok.second;
    EXPECT_NE(ok.second.find("ffwd: "), std::string::npos);
    EXPECT_GT(slurp(state).size(), 65536u);

    for (const char* bad : {"9,/tmp", "x"}) {
        const auto r = run(bad);
        EXPECT_EQ(r.first, 2) << bad;
        EXPECT_NE(r.second.find("QW_FFWD: m,folder (m: a mission with Boss Rush bosses)"), std::string::npos);
    }
}

}  // namespace

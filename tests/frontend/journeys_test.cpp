// Journeys through the real program on the stand-in game, the way a player
// walks them: SDL's offscreen window, key presses pushed into SDL's queue
// (QW_TEST_KEYS, one scancode at an iteration, or held over a range of
// iterations), a few game-session pages where the keys cannot reach, and
// what the program reports, keeps in its files and draws (QW_TEST_TEXT: the
// texts of the last picture) when the window closes. Each journey is a table
// of runs of the program sharing one preferences folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

using run_program::quote;
using run_program::RunResult;
using run_program::slurp;
using run_program::spit;

// Scancodes.
#define DOWN "81"
#define RIGHT "79"
#define ENTER "40"
#define FIRE "29"  // Z: button A, the stand-in's fire

// Small pictures are enough: the texts are read, not the pixels.
const char* INI = "[video]\nscale=1\naspect=square\nfilter=pixel\n[game]\nrumble=100\n";

struct Walk {
    const char* what;
    int iterations;
    const char* keys;          // QW_TEST_KEYS for the page "keys"
    const char* page = "keys";
    const char* env = "";
};

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        dir = run_program::scratch(std::string("journey_") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        spit(dir / "tarn.ini", INI);
    }

    // One run of the program; its standard output.
    std::string walk(const Walk& run) {
        std::string env = "QW_PREF=" + quote(dir.string() + "/") + " QW_TEST_TEXT=1 QW_WINDOW_TEST=" +
                          quote(std::to_string(run.iterations) + "," + (dir / "shot.png").string() + "," + run.page);
        if (run.keys) env += " QW_TEST_KEYS=" + quote(run.keys);
        env += std::string(" ") + run.env;
        const RunResult r = run_program::run_tarn(dir, env, {TARN_STANDIN_DIR});
        EXPECT_EQ(r.code, 0) << run.what << "\n" << r.err;
        return r.out;
    }

    // The report line "<what>: frame ..." without its name, or "".
    static std::string report(const std::string& out, const std::string& what) {
        const size_t at = out.find(what + ": frame ");
        if (at == std::string::npos) return {};
        return out.substr(at + what.size() + 2, out.find('\n', at) - at - what.size() - 2);
    }

    // The texts drawn in a row of the last picture, as the log lists them.
    static std::string texts(std::initializer_list<const char*> list) {
        std::string s;
        for (const char* t : list) s += std::string("text: ") + t + "\n";
        return s;
    }

    fs::path dir;
};

// The resume point is the player's: an Arcade game played and quit after a
// mission leaves it as the mission left it, and Continue goes back there.
TEST_F(Journey, TheResumePointStaysThePlayersAfterAnArcadeGame) {
    const Walk mission{"Game modes > Mission > Mission 1, quit while it plays", 200,
                      "5:" DOWN ",7:" ENTER ",9:" RIGHT ",11:" ENTER ",13:" ENTER};
    std::string out = walk(mission);
    const std::string left = report(out, "end");
    ASSERT_NE(left.find("mission 1, "), std::string::npos) << out;
    ASSERT_NE(left.find("player states 1 0"), std::string::npos) << out;
    ASSERT_NE(out.find("modes: arcade 0, rush 0, preparing 0, mission game 1\n"), std::string::npos) << out;
    const std::string files[] = {"resume.bin", "resume.ini", "resume.png"};
    std::vector<std::string> kept;
    for (const std::string& f : files) {
        ASSERT_TRUE(fs::exists(dir / f)) << f;
        kept.push_back(slurp(dir / f));
    }

    // The start screen now begins with Continue: Game modes is third.
    const Walk arcade{"Game modes > Arcade, quit while a player is in the game", 720,
                     "5:" DOWN ",7:" DOWN ",9:" ENTER ",11:" ENTER};
    out = walk(arcade);
    ASSERT_NE(out.find("modes: arcade 1, rush 0, preparing 0, mission game 0\n"), std::string::npos) << out;
    ASSERT_NE(report(out, "end").find("player states 1 0"), std::string::npos) << out;
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(slurp(dir / files[i]) == kept[i]) << files[i] << " changed";

    out = walk({"Continue", 3, nullptr, "continue"});
    EXPECT_EQ(report(out, "resumed"), left) << out;
}

// A mission played through with records on: the Records page and the
// mission's card show its time and score.
TEST_F(Journey, AMissionPlayedThroughShowsItsRecord) {
    const Walk play{"Play, then right and fire through mission 1", 1400,
                   "5:" ENTER ",640-1400:" RIGHT ",640-1400:" FIRE, "keys", "QW_RECORDS_MIN_FRAMES=1"};
    std::string out = walk(play);
    ASSERT_NE(report(out, "end").find("mission 2, "), std::string::npos) << out;
    const std::string records = slurp(dir / "records.ini");
    unsigned frames = 0, score = 0;
    const size_t at = records.find("\nmission1=");
    ASSERT_NE(at, std::string::npos) << records;
    ASSERT_EQ(std::sscanf(records.c_str() + at, "\nmission1=%u,%u", &frames, &score), 2) << records;
    ASSERT_GT(score, 0u);
    // m:ss.hh at 59.1856 frames a second.
    const uint64_t t = uint64_t(frames) * 1000000u;
    char time[32];
    std::snprintf(time, sizeof time, "%u:%02u.%02u", unsigned(t / 3551136000ull), unsigned(t / 59185600ull % 60),
                  unsigned(t / 591856ull % 100));
    const std::string shown = std::string(time) + "  ·  " + std::to_string(score);
    ASSERT_TRUE(fs::exists(dir / "resume.bin")) << "the start screen begins with Continue";

    out = walk({"Extras > Records", 16, "5:" DOWN ",6:" DOWN ",7:" DOWN ",8:" DOWN ",9:" DOWN ",10:" ENTER
                                        ",12:" DOWN ",13:" ENTER});
    EXPECT_NE(out.find(texts({"RECORDS"})), std::string::npos) << out;
    EXPECT_NE(out.find(texts({"Mission 1", shown.c_str()})), std::string::npos) << out;
    EXPECT_NE(out.find(texts({"Mission 2", "-"})), std::string::npos) << out;

    out = walk({"Game modes > Mission", 14, "5:" DOWN ",6:" DOWN ",7:" ENTER ",9:" RIGHT ",10:" ENTER});
    EXPECT_NE(out.find(texts({"MISSION MODE"})), std::string::npos) << out;
    EXPECT_NE(out.find(texts({"MISSION 1", "BEST SCORE", std::to_string(score).c_str(), "BEST TIME", time})),
              std::string::npos)
        << out;
}

// A rumble chosen in the sound test reaches the pad when the game plays the
// sound, and the sound test lists what the game played.
TEST_F(Journey, ARumbleChosenInTheSoundTestReachesThePad) {
    // "strong" for the new-game effect, a game that plays it, and the sound
    // test's Recent tab at the end.
    std::string out = walk({"Music and sounds: New game strong, then Play", 705, nullptr, "soundrumble",
                            "QW_TEST_AT=700"});
    const size_t first = out.find("rumble: ");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.substr(first, out.find('\n', first) - first), "rumble: 57344 38912") << "strong, at 100%\n" << out;
    int recent = 0;
    ASSERT_NE(out.find("recent: "), std::string::npos) << out;
    EXPECT_EQ(std::sscanf(out.c_str() + out.find("recent: "), "recent: %d", &recent), 1);
    EXPECT_GE(recent, 2) << out;
    EXPECT_NE(out.find(texts({"NEW GAME", "10:30", "0.8S", "STRONG"})), std::string::npos) << out;
    EXPECT_NE(out.find(texts({"COIN", "10:37", "0.8S", "-"})), std::string::npos) << out;
    EXPECT_EQ(out.find("NOTHING HAS PLAYED"), std::string::npos) << out;

    // The Effects tab: effects with a strength of their own say "auto".
    out = walk({"Music and sounds, Effects", 4, nullptr, "sounds"});
    EXPECT_NE(out.find(texts({"EXPLOSION", "10:21", "0.8S", "AUTO"})), std::string::npos) << out;
    EXPECT_NE(out.find(texts({"MENU CHIME", "10:20", "0.8S", "-"})), std::string::npos) << out;
}

}  // namespace

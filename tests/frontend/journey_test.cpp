// Journeys a player takes through the real windowed program (SDL's
// offscreen window, events pushed into SDL's queue, the stand-in game): the
// menu crawl with keys, a gamepad and the mouse in both languages, and the
// paths between the menus and the game that cross more than one screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

using run_program::quote;
using run_program::RunResult;
using run_program::run_tarn;
using run_program::slurp;
using run_program::spit;

const std::string DATE = "2026-12-15-12-00-00-2";

// One windowed run of the stand-in game with its own preferences folder.
struct Journey {
    fs::path dir, prefs;

    explicit Journey(const std::string& name) : dir(run_program::scratch("journey_" + name)), prefs(dir / "prefs") {
        fs::create_directories(prefs);
    }
    RunResult run(long iterations, const std::string& page, const std::string& env = "") const {
        const std::string mode = std::to_string(iterations) + "," + (dir / "shot.png").string() + "," + page;
        return run_tarn(dir, "QW_PREF=" + quote(prefs.string() + "/") + " QW_WINDOW_TEST=" + quote(mode) + " " + env,
                        {TARN_STANDIN_DIR, "--date", DATE});
    }
    // Key presses, "iteration:scancode", pushed into SDL's queue as typed.
    RunResult keys(long iterations, const std::string& presses) const {
        return run(iterations, "keys", "QW_TEST_KEYS=" + quote(presses));
    }
};

struct CrawlCase {
    const char* input;
    const char* language;
};

class Crawl : public ::testing::TestWithParam<CrawlCase> {};

// Every page reachable from the start screen and from the pause menu, with
// one kind of input: Back returns where it came from, moving changes the
// picture, and nothing hidden under the top screen reacts.
TEST_P(Crawl, EveryPageAndBack) {
    const CrawlCase c = GetParam();
    const Journey j(std::string("crawl_") + c.input + "_" + c.language);
    spit(j.prefs / "tarn.ini", std::string("[game]\nstart_screen=1\nlanguage=") + c.language + "\n");
    const fs::path report = j.dir / "crawl.txt";
    const RunResult r = j.run(4000, std::string("crawl-") + c.input, "QW_CRAWL_REPORT=" + quote(report.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = slurp(report);
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
    EXPECT_NE(text.find("done\n"), std::string::npos) << text;
    // The pages that must have been reached, twice where both the start
    // screen and the pause menu lead to them.
    for (const char* page : {"visit START\n", "visit GAME MODES\n", "visit MISSION MODE\n", "visit RECORDS\n",
                             "visit CHEATS\n", "visit DEBUG\n", "visit PAUSE\n", "visit SAVES\n",
                             "visit PLAY ONLINE\n"})
        EXPECT_NE(text.find(page), std::string::npos) << page << text;
    size_t sounds = 0, settings = 0;
    for (size_t at = 0; (at = text.find("visit sound test", at)) != std::string::npos; ++at) ++sounds;
    for (size_t at = 0; (at = text.find("(settings)", at)) != std::string::npos; ++at) ++settings;
    EXPECT_EQ(sounds, 2u) << text;
    EXPECT_EQ(settings, 2u) << text;
}

INSTANTIATE_TEST_SUITE_P(Inputs, Crawl,
                         ::testing::Values(CrawlCase{"keys", "en"}, CrawlCase{"pad", "en"}, CrawlCase{"mouse", "en"},
                                           CrawlCase{"keys", "es"}, CrawlCase{"pad", "es"},
                                           CrawlCase{"mouse", "es"}),
                         [](const ::testing::TestParamInfo<CrawlCase>& i) {
                             return std::string(i.param.input) + "_" + i.param.language;
                         });

// Scancodes the journeys type.
constexpr int RETURN = 40, ESCAPE = 41, RIGHT = 79, DOWN = 81, P = 19, F5 = 62, F8 = 65;

// Whether the last picture of a QW_TEST_TEXT run drew `text` as one text.
bool drew(const RunResult& r, const std::string& text) { return r.out.find("text: " + text + "\n") != std::string::npos; }

// QW_TEST_KEYS's list: "iteration:scancode" pairs, comma separated.
std::string presses(std::initializer_list<std::pair<long, int>> list) {
    std::string text;
    for (const auto& [iteration, scancode] : list) {
        if (!text.empty()) text.push_back(',');
        text.append(std::to_string(iteration)).push_back(':');
        text.append(std::to_string(scancode));
    }
    return text;
}

// Play, pause, save to slot 3 through the menus, quit; start again, load
// slot 3 through the menus: the machine is the one that was saved (saving
// it again at once, paused, gives the same file).
TEST(Journey, SaveToSlotThreeQuitStartAgainAndLoadIt) {
    const Journey j("slot3");
    spit(j.prefs / "tarn.ini", "[game]\nstart_screen=1\n");
    // Start screen: Play. Then the pause menu: Saves, slot 1 -> 3, Save.
    const std::string first = presses(
        {{5, RETURN}, {200, ESCAPE}, {202, DOWN}, {204, RETURN}, {206, RIGHT}, {208, RIGHT}, {210, RETURN}});
    const RunResult a = j.keys(230, first);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_TRUE(fs::exists(j.prefs / "state_3.bin")) << a.err;
    EXPECT_FALSE(fs::exists(j.prefs / "state_1.bin"));
    EXPECT_NE(slurp(j.prefs / "tarn.ini").find("slot=3"), std::string::npos) << "the slot is remembered";
    const std::string saved = slurp(j.prefs / "state_3.bin");

    // Start again without the start screen; the pause menu: Saves, Load
    // (slot 3), which asks first over a game in progress: Yes; in the same
    // moment pause, move to slot 4 and quick-save.
    spit(j.prefs / "tarn.ini", slurp(j.prefs / "tarn.ini") + "\n[game]\nstart_screen=0\n");
    const std::string second = presses({{20, ESCAPE},
                                        {22, DOWN},
                                        {24, RETURN},
                                        {26, DOWN},
                                        {28, RETURN},
                                        {30, RIGHT},
                                        {32, RETURN},
                                        {32, P},
                                        {32, F8},
                                        {32, F5}});
    const RunResult b = j.keys(44, second);
    ASSERT_EQ(b.code, 0) << b.err;
    ASSERT_TRUE(fs::exists(j.prefs / "state_4.bin")) << b.err;
    EXPECT_TRUE(slurp(j.prefs / "state_4.bin") == saved) << "the loaded machine is the saved one";
}

// The window opens where it was left when that display is still there, and
// at the size of the scale setting, centred, when it is not.
TEST(Journey, TheWindowOpensWhereItWasLeft) {
    const Journey j("window_place");
    spit(j.prefs / "tarn.ini", "[game]\nstart_screen=0\n");
    ASSERT_EQ(j.run(3, "play").code, 0);
    const std::string first = slurp(j.prefs / "tarn.ini");
    const size_t at = first.find("window_display=");
    ASSERT_NE(at, std::string::npos) << first;
    const std::string display = first.substr(at + 15, first.find('\n', at) - at - 15);
    ASSERT_FALSE(display.empty()) << "the display's name is kept";

    struct Case {
        const char* name;
        std::string display;
        int w, h;
        const char* place;
    };
    const Case cases[] = {
        {"the same display", display, 700, 500, "window_x=40\nwindow_y=30\n"},
        {"a display that is gone", "Gone", 896, 672, nullptr},
    };
    for (const Case& c : cases) {
        spit(j.prefs / "tarn.ini", "[video]\nwindow_x=40\nwindow_y=30\nwindow_width=700\nwindow_height=500\n"
                                   "window_display=" + c.display + "\n[game]\nstart_screen=0\n");
        ASSERT_EQ(j.run(3, "play").code, 0) << c.name;
        const std::string png = slurp(j.dir / "shot.png");
        ASSERT_GT(png.size(), 24u) << c.name;
        const auto be32 = [&](size_t o) {
            return (uint8_t(png[o]) << 24) | (uint8_t(png[o + 1]) << 16) | (uint8_t(png[o + 2]) << 8) | uint8_t(png[o + 3]);
        };
        EXPECT_EQ(be32(16), c.w) << c.name;
        EXPECT_EQ(be32(20), c.h) << c.name;
        const std::string after = slurp(j.prefs / "tarn.ini");
        if (c.place)
            EXPECT_NE(after.find(c.place), std::string::npos) << c.name << after;
        else
            EXPECT_EQ(after.find("window_x=40\n"), std::string::npos) << c.name << ": centred";
    }
}

// What the menus change outside the game reaches the window: a larger
// window size chosen on the Video tab makes the window (and so its last
// picture) larger.
TEST(Journey, TheVideoTabResizesTheWindow) {
    const Journey j("window_size");
    spit(j.prefs / "tarn.ini", "[video]\nscale=1\naspect=square\n");
    ASSERT_EQ(j.run(30, "script", "QW_TEST_SCRIPT=" + quote("go:4 A tab:0 go:44 R w w")).code, 0);
    const std::string png = slurp(j.dir / "shot.png");
    ASSERT_GT(png.size(), 24u);
    const auto be32 = [&](size_t o) {
        return (uint8_t(png[o]) << 24) | (uint8_t(png[o + 1]) << 16) | (uint8_t(png[o + 2]) << 8) | uint8_t(png[o + 3]);
    };
    EXPECT_EQ(be32(16), 640);
    EXPECT_EQ(be32(20), 448);
    const std::string ini = slurp(j.prefs / "tarn.ini");
    EXPECT_NE(ini.find("\nscale=2\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nwindow_height=448\n"), std::string::npos) << ini;
}

// Quit during a game asks first, with No chosen: the program goes on until
// the player answers Yes.
TEST(Journey, QuitDuringAGameWaitsForYes) {
    const std::string to_quit =
        presses({{10, ESCAPE}, {12, DOWN}, {13, DOWN}, {14, DOWN}, {15, DOWN}, {16, DOWN}, {18, RETURN}});
    struct Case {
        const char* name;
        const char* folder;
        std::string then;
        bool still_running;
    };
    const Case cases[] = {
        {"unanswered", "unanswered", "", true},
        {"Return takes the default No", "return", presses({{20, RETURN}}), true},
        {"Escape is No", "escape", presses({{20, ESCAPE}}), true},
        {"Yes", "yes", presses({{20, RIGHT}, {22, RETURN}}), false},
    };
    for (const Case& c : cases) {
        const Journey j(std::string("quit_") + c.folder);
        spit(j.prefs / "tarn.ini", "[game]\nstart_screen=0\n");
        std::string all = to_quit;
        if (!c.then.empty()) all.append(",").append(c.then);
        const RunResult r = j.keys(30, all);
        EXPECT_EQ(r.code, 0) << c.name << ": " << r.err;
        // The test mode saves its picture after its last iteration, which
        // a program that quit never reaches.
        EXPECT_EQ(fs::exists(j.dir / "shot.png"), c.still_running) << c.name;
    }
}

// A quick save shows the slot's card under its notice; the Saves page shows
// the chosen slot's card: what a slot holds when its picture and summary
// belong to its snapshot, nothing but dashes when they belong to another
// save, and that an empty slot is empty.
TEST(Journey, SaveSlotsShowWhatTheyHold) {
    const Journey j("slot_cards");
    spit(j.prefs / "tarn.ini", "[game]\nstart_screen=0\nslot=3\n");
    const RunResult saved = j.run(16, "keys", "QW_TEST_TEXT=1 QW_TEST_KEYS=" + presses({{10, F5}}));
    ASSERT_EQ(saved.code, 0) << saved.err;
    ASSERT_TRUE(fs::exists(j.prefs / "state_3.png")) << saved.err;
    const std::string summary = slurp(j.prefs / "state_3.ini");
    auto field = [&](const std::string& key) {
        const size_t at = summary.find(key + "=");
        return at == std::string::npos ? std::string("?")
                                       : summary.substr(at + key.size() + 1, summary.find('\n', at) - at - key.size() - 1);
    };
    const std::string mission = field("mission"), score = field("score");
    ASSERT_NE(mission, "?") << summary;
    EXPECT_TRUE(drew(saved, "State saved to slot 3")) << saved.out;
    EXPECT_TRUE(drew(saved, "SLOT 3") && drew(saved, "MISSION") && drew(saved, mission)) << saved.out;

    // Slot 4 holds another snapshot with slot 3's picture and summary
    // beside it; slot 5 holds nothing.
    std::string other = slurp(j.prefs / "state_3.bin");
    other.push_back('\0');
    spit(j.prefs / "state_4.bin", other);
    fs::copy_file(j.prefs / "state_3.ini", j.prefs / "state_4.ini");
    fs::copy_file(j.prefs / "state_3.png", j.prefs / "state_4.png");

    // The pause menu, Saves; Right moves Save game's slot.
    const auto open_saves = presses({{10, ESCAPE}, {12, DOWN}, {14, RETURN}});
    struct Case {
        const char* name;
        std::string then;
        std::vector<std::string> shown, not_shown;
    };
    const Case cases[] = {
        {"saved", "", {"SLOT 3", "MISSION", mission, score}, {"Slot 3 is empty"}},
        {"another save's summary", presses({{16, RIGHT}}), {"SLOT 4", "MISSION", "-"}, {"Slot 4 is empty"}},
        {"empty", presses({{16, RIGHT}, {18, RIGHT}}), {"SLOT 5", "Slot 5 is empty"}, {"MISSION"}},
    };
    for (const Case& c : cases) {
        spit(j.prefs / "tarn.ini", "[game]\nstart_screen=0\nslot=3\n");
        std::string keys = open_saves;
        if (!c.then.empty()) keys.append(",").append(c.then);
        const RunResult r = j.run(24, "keys", "QW_TEST_TEXT=1 QW_TEST_KEYS=" + keys);
        ASSERT_EQ(r.code, 0) << c.name << ": " << r.err;
        for (const std::string& text : c.shown) EXPECT_TRUE(drew(r, text)) << c.name << ": " << text << "\n" << r.out;
        for (const std::string& text : c.not_shown)
            EXPECT_FALSE(drew(r, text)) << c.name << ": " << text << "\n" << r.out;
    }
}

}  // namespace

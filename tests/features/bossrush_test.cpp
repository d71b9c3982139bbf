// Boss Rush on the stand-in game: the six boss states are prepared once for
// the whole program (that takes most of its time), then the tests damage
// copies of them, start rushes from them and chain the bosses.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/bus.h"
#include "board/runtime.h"
#include "features/bossrush.h"
#include "features/cheats.h"
#include "features/ffwd.h"
#include "features/modes.h"
#include "features/progress.h"
#include "features/session.h"
#include "frontend/frame_step.h"
#include "run_program.h"
#include "settings/settings.h"
#include "ui/menu.h"
#include "features/standin_fixture.h"

#include "stb_png.h"
#include "shown_notice.h"

using namespace standin;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void spit(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path state_path(const fs::path& dir, int k) { return dir / ("boss" + std::to_string(k + 1) + ".state"); }

std::vector<uint8_t> sram_pattern() {
    std::vector<uint8_t> p(sizeof vx.backup_ram);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
    return p;
}

void set_sram(const std::vector<uint8_t>& p) { std::memcpy(vx.backup_ram, p.data(), p.size()); }
bool sram_is(const std::vector<uint8_t>& p) { return std::memcmp(vx.backup_ram, p.data(), p.size()) == 0; }

class BossRush : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        bossrush_first = 0;
    }
    void TearDown() override {
        bossrush_stop();
        bossrush_prepare_cancel();
        bossrush_first = 0;
    }

    static fs::path scratch(const std::string& name) { return test_scratch::scratch(name); }

    // The boss states every case shares, the one folder the cases share on
    // purpose. CTest runs each case in a process of its own (one at a time,
    // by a resource lock), so they are kept on disk and made only when
    // missing or made by another build.
    static const fs::path& prepared() {
        static const fs::path dir = fs::path(TARN_TEST_BINARY_DIR) / "scratch" / "bossrush_prepared";
        return dir;
    }
    static void ensure_prepared() {
        bossrush_set_dir(prepared().string().c_str());
        if (!bossrush_needs_prepare()) return;
        ASSERT_EQ(bossrush_prepare_begin(), 1);
        int r;
        while ((r = bossrush_prepare_step(100)) == 0) {
        }
        ASSERT_EQ(r, 1) << bossrush_prepare_error();
    }

    // A copy of the prepared folder to damage.
    static fs::path copy_prepared(const std::string& name) {
        ensure_prepared();
        const fs::path dir = scratch(name);
        for (int k = 0; k < 6; ++k) fs::copy_file(state_path(prepared(), k), state_path(dir, k));
        bossrush_set_dir(dir.string().c_str());
        return dir;
    }

    // The headless automatic player: fire, walk right, jump now and then.
    static void auto_input() {
        const uint64_t j = vx.frame_counter % 240;
        uint8_t b = 0;
        if (j % 6 < 3) b |= A;
        if (j < 200) b |= RIGHT;
        if (j >= 215 && j <= 235) b |= LEFT;
        if ((j >= 130 && j <= 137) || (j >= 40 && j <= 47)) b |= B;
        vx.inputs.player[0] = b;
    }
};

TEST(BossRushProgress, Formula) {
    EXPECT_NEAR(bossrush_progress_of(3, 1, 0.5f, 6), 0.5833f, 1e-4);
    EXPECT_FLOAT_EQ(bossrush_progress_of(0, 1, 0.0f, 6), 0.0f);
    EXPECT_FLOAT_EQ(bossrush_progress_of(5, 1, 1.0f, 6), 1.0f);
    EXPECT_FLOAT_EQ(bossrush_prepare_progress(), 1.0f) << "no preparation";
    EXPECT_EQ(bossrush_prepare_step(0), 1) << "no preparation: done";
}

// From an empty folder: the six bosses in order, progress never going
// back, the player's backup RAM put back, and files in the exact layout.
TEST_F(BossRush, PreparesEveryBossFromNothing) {
    fs::remove_all(prepared());
    bossrush_set_dir(prepared().string().c_str());
    const std::vector<uint8_t> mine = sram_pattern();
    set_sram(mine);
    EXPECT_EQ(bossrush_needs_prepare(), 1);
    ASSERT_EQ(bossrush_prepare_begin(), 1);
    const uint64_t before = vx.frame_counter;
    EXPECT_EQ(bossrush_prepare_step(0), 0);
    EXPECT_EQ(vx.frame_counter, before) << "a zero budget runs no frame";
    std::vector<int> bosses;
    float last = 0;
    int r;
    while ((r = bossrush_prepare_step(100)) == 0) {
        if (bosses.empty() || bosses.back() != bossrush_prepare_boss()) bosses.push_back(bossrush_prepare_boss());
        EXPECT_GE(bossrush_prepare_progress(), last);
        last = bossrush_prepare_progress();
    }
    ASSERT_EQ(r, 1) << bossrush_prepare_error();
    EXPECT_TRUE(sram_is(mine)) << "the player's backup RAM is put back";
    EXPECT_EQ(bosses, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t> bytes = slurp(state_path(prepared(), k));
        ASSERT_GT(bytes.size(), 96u);
        EXPECT_EQ(std::memcmp(bytes.data(), "QWRUSH2\0", 8), 0);
        EXPECT_EQ(bytes[8 + 64], 0) << "digest text ends with a zero";
        EXPECT_EQ(bytes[73 + 12], 3) << "new game's lives in the carry";
        EXPECT_EQ(bytes[73] | bytes[74] | bytes[75] | bytes[76], 0) << "score 0 in the carry";
        EXPECT_EQ(bytes[90] | bytes[91], 0);
        const size_t n = bytes[92] | bytes[93] << 8 | bytes[94] << 16 | size_t(bytes[95]) << 24;
        EXPECT_EQ(n, vx_state_size());
        EXPECT_EQ(bytes.size(), 96 + n);
        EXPECT_FALSE(fs::exists(state_path(prepared(), k).string() + ".tmp")) << "no temporary left";
    }
}

TEST_F(BossRush, AllValidNeedsNothing) {
    ensure_prepared();
    const std::vector<uint8_t> mine = sram_pattern();
    set_sram(mine);
    EXPECT_EQ(bossrush_needs_prepare(), 0);
    EXPECT_EQ(bossrush_prepare_begin(), 0);
    EXPECT_TRUE(sram_is(mine));
    EXPECT_EQ(bossrush_prepare_step(100), 1);
}

// Each kind of unusable file counts as missing; the preparation then seeks
// that boss alone.
TEST_F(BossRush, RefusesUnusableFiles) {
    struct Case {
        const char* name;
        int boss;
        void (*damage)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"truncated", 2, [](std::vector<uint8_t>& b) { b.erase(b.end() - 1000, b.end()); }},
        {"other digest", 4, [](std::vector<uint8_t>& b) { b[8] ^= 1; }},
        {"other build's size", 1, [](std::vector<uint8_t>& b) { b[92] ^= 4; }},
        {"no state file", 5, [](std::vector<uint8_t>& b) { b.assign(4096, 'x'); }},
        {"damaged snapshot", 0, [](std::vector<uint8_t>& b) { b[96 + b.size() / 2] ^= 0x55; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = copy_prepared("damaged");
        std::vector<uint8_t> bytes = slurp(state_path(dir, c.boss));
        c.damage(bytes);
        spit(state_path(dir, c.boss), bytes);
        EXPECT_EQ(bossrush_needs_prepare(), 1);
        EXPECT_EQ(bossrush_start(), 0) << "no rush while a state is missing";
        ASSERT_EQ(bossrush_prepare_begin(), 1);
        EXPECT_EQ(bossrush_prepare_boss(), c.boss) << "only that boss's group";
        EXPECT_NEAR(bossrush_prepare_progress(), c.boss / 6.0f, 1e-6);
        bossrush_prepare_cancel();
        EXPECT_EQ(bossrush_prepare_boss(), 0);
    }
}

// Deleting one state re-runs the fast-forward for that boss alone and
// rewrites only that file.
TEST_F(BossRush, RepreparesOneBossAlone) {
    const fs::path dir = copy_prepared("one");
    fs::remove(state_path(dir, 0));
    std::vector<std::vector<uint8_t>> before;
    for (int k = 1; k < 6; ++k) before.push_back(slurp(state_path(dir, k)));
    ASSERT_EQ(bossrush_prepare_begin(), 1);
    int r;
    while ((r = bossrush_prepare_step(100)) == 0) EXPECT_EQ(bossrush_prepare_boss(), 0);
    ASSERT_EQ(r, 1) << bossrush_prepare_error();
    EXPECT_EQ(slurp(state_path(dir, 0)), slurp(state_path(prepared(), 0))) << "the same seed finds the same state";
    for (int k = 1; k < 6; ++k) EXPECT_EQ(slurp(state_path(dir, k)), before[k - 1]) << "boss " << k << " untouched";
    EXPECT_EQ(bossrush_needs_prepare(), 0);
}

TEST_F(BossRush, FirstBossOutOfRangeStartsAtTheFirst) {
    ensure_prepared();
    struct Case {
        int first, want;
    };
    for (const Case c : {Case{6, 0}, Case{-1, 0}, Case{0, 0}, Case{3, 3}, Case{5, 5}}) {
        bossrush_first = c.first;
        ASSERT_EQ(bossrush_start(), 1) << c.first;
        EXPECT_EQ(bossrush_current(), c.want) << c.first;
        EXPECT_EQ(ram8(P.mission_address), c.want) << "the snapshot of that boss's mission";
        EXPECT_EQ(bossrush_running(), 1);
        bossrush_stop();
        EXPECT_EQ(bossrush_running(), 0);
    }
}

// The whole rush with the automatic player and the test defeat: each boss
// ends when the game moves to the next mission, the next boss is loaded with
// the score and equipment of the fight before, and the clear is reported
// once.
TEST_F(BossRush, ChainsTheSixBossesCarryingTheEquipment) {
    ensure_prepared();
    const std::vector<uint8_t> mine = sram_pattern();
    set_sram(mine);
    ASSERT_EQ(bossrush_start(), 1);
    EXPECT_EQ(ram8(P.lives_address[0]), 3) << "the new game's lives";
    std::vector<int> events;
    int frames_in_fight = 0;
    Carry expected{};
    for (int frame = 0; frame < 6 * 3000 && (events.empty() || events.back() != 2); ++frame) {
        auto_input();
        run(1);
        if (bossrush_running() && cheats_in_game(0) && ram8(P.mission_address) == bossrush_current()) {
            // Something worth carrying: a score, two bombs and weapon 3.
            if (frames_in_fight == 40) {
                set32(P.score_address, 0x00012345u + static_cast<uint32_t>(bossrush_current()) * 0x100);
                cheats_set_bombs(0, 2 + bossrush_current());
                cheats_give_weapon(0, 3);
            }
            if (frames_in_fight % 300 == 299) cheats_set_lives(0, 9);
            if (++frames_in_fight >= 200) bossrush_test_defeat();
            if (frames_in_fight > 41) ffwd_carry_read(expected);
        }
        const int e = bossrush_frame();
        if (e == 0) continue;
        events.push_back(e);
        frames_in_fight = 0;
        if (e == 1) {
            SCOPED_TRACE(bossrush_current());
            EXPECT_EQ(ram8(P.mission_address), bossrush_current()) << "the next boss's mission";
            release();
            run(3);  // the weapon grant and the ammunition take effect
            bossrush_frame();
            Carry now{};
            ffwd_carry_read(now);
            EXPECT_EQ(std::memcmp(now.score, expected.score, 4), 0);
            EXPECT_EQ(now.bombs, expected.bombs);
            EXPECT_EQ(now.weapon, 3);
            EXPECT_EQ(now.lives, expected.lives);
            EXPECT_EQ(std::memcmp(now.ammo, expected.ammo, 2), 0);
        }
    }
    EXPECT_EQ(events, (std::vector<int>{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(bossrush_defeated(), 6);
    EXPECT_EQ(bossrush_active(), 0);
    EXPECT_EQ(bossrush_frame(), 0) << "the clear is reported once";
    EXPECT_EQ(bossrush_frame(), 0);
    bossrush_stop();
    EXPECT_TRUE(sram_is(mine)) << "the player's backup RAM is back after the rush";
}

// The headless run end to end: one missing state prepared with its progress
// lines, then the automatic play with test defeats through all six bosses,
// the score carried from each to the next. On a game without Boss Rush the
// run does not start.
TEST_F(BossRush, HeadlessRun) {
    const fs::path dir = copy_prepared("headless");
    fs::remove(state_path(dir, 0));
    const fs::path work = run_program::scratch("headless_run");
    const std::vector<std::string> args = {"--headless", "--roms", TARN_STANDIN_DIR, "--frames", "2400"};
    const std::string states = "QW_BOSSRUSH_DIR=" + run_program::quote(dir.string());
    run_program::RunResult r = run_program::run_tarn(work, "QW_BOSSRUSH=1 QW_BOSSRUSH_KILL=200 " + states, args);
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const std::string& out = r.out;
    EXPECT_NE(out.find("bossrush: preparing boss 1/6\nbossrush: prepared in "), std::string::npos) << out;
    EXPECT_EQ(out.find("preparing boss 2/6"), std::string::npos) << "only the missing boss";
    EXPECT_TRUE(fs::exists(state_path(dir, 0)));
    std::istringstream lines(out);
    std::string line;
    std::vector<std::string> events;
    while (std::getline(lines, line))
        if (line.rfind("bossrush ", 0) == 0) events.push_back(line.substr(line.find(':') + 2));
    const std::vector<std::string> want = {
        "next boss, 1/6 bosses defeated", "next boss, 2/6 bosses defeated", "next boss, 3/6 bosses defeated",
        "next boss, 4/6 bosses defeated", "next boss, 5/6 bosses defeated", "cleared, 6/6 bosses defeated"};
    EXPECT_EQ(events, want) << out;
    // Each boss is worth 5000 to the player, carried into the next fight.
    EXPECT_NE(out.find("bossrush: mission 2, score 00005000, lives "), std::string::npos) << out;
    EXPECT_NE(out.find("bossrush: mission 6, score 00025000, lives "), std::string::npos) << out;

    r = run_program::run_tarn(work, "QW_BOSSRUSH=1 " + states,
                              {"--headless", "--roms", TARN_DEMO_DIR, "--frames", "10"});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("QW_BOSSRUSH: not started"), std::string::npos) << r.err;
}

// Pixels of one colour in a box of a PNG picture.
int count_colour(const fs::path& png, int x0, int y0, int x1, int y1, bool (*match)(const uint8_t*)) {
    int w = 0, h = 0, n = 0;
    uint8_t* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    if (!data) return -1;
    int count = 0;
    for (int y = std::max(0, y0); y < y1 && y < h; ++y)
        for (int x = std::max(0, x0); x < x1 && x < w; ++x) count += match(data + (size_t(y) * w + x) * 3);
    stbi_image_free(data);
    return count;
}

// The rush in the real window ("rushrun" page, player 1 holding right on a
// virtual gamepad): with every state ready the first boss comes into sight
// and its bar shows at the picture's right edge; with one state missing the
// window shows the preparation screen instead, with its progress bar.
TEST_F(BossRush, RunsInTheWindow) {
    const fs::path dir = scratch("window");
    const fs::path states = copy_prepared("window_states");
    fs::create_directories(dir / "prefs");
    fs::copy(states, dir / "prefs" / "bossrush");
    std::ofstream(dir / "prefs" / "tarn.ini")
        << "[video]\nscale=1\naspect=square\nfilter=pixel\n[game]\nstart_screen=0\nboss_bar=1\n";
    auto window = [&dir](int iterations, const std::string& name, std::string& out) {
        const std::string env = "QW_PREF=" + run_program::quote((dir / "prefs").string() + "/") +
                                " QW_WINDOW_TEST=" +
                                run_program::quote(std::to_string(iterations) + "," + (dir / name).string() + ",rushrun");
        const run_program::RunResult r = run_program::run_tarn(dir, env, {TARN_STANDIN_DIR});
        out = r.out + r.err;
        return r.code;
    };
    auto gauge_red = [](const uint8_t* p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; };
    auto progress_orange = [](const uint8_t* p) { return p[0] == 255 && p[1] == 188 && p[2] == 61; };

    std::string out;
    ASSERT_EQ(window(300, "run.png", out), 0) << out;
    EXPECT_NE(out.find("rush: preparing 0, running 1, boss 1 of 6, defeated 0\nbossbar: IRON COLOSSUS MK2 "),
              std::string::npos)
        << out;
    EXPECT_GT(count_colour(dir / "run.png", 300, 50, 310, 182, gauge_red), 300) << "the boss's gauge";

    fs::remove(dir / "prefs" / "bossrush" / "boss3.state");
    ASSERT_EQ(window(12, "prep.png", out), 0) << out;
    EXPECT_NE(out.find("rush: preparing 1, running 0"), std::string::npos) << out;
    // The bar of a 320 x 224 window: rows 120-125 from x = 60, a third
    // filled (boss 3 of 6) and no more.
    EXPECT_GT(count_colour(dir / "prep.png", 60, 120, 120, 125, progress_orange), 200) << "the progress bar";
    EXPECT_EQ(count_colour(dir / "prep.png", 140, 120, 260, 125, progress_orange), 0) << "not more than a third yet";
}

// The front end's start: a missing state starts the preparation (no game
// mode yet) and its cancel puts the player's backup RAM back; with every
// state ready the rush starts as an Arcade game at the configured speed,
// and stopping Arcade mode ends it and puts the backup RAM back.
TEST_F(BossRush, FrontEndStartAndStop) {
    config_defaults(cfg);
    cfg.fast_boot = 0;
    cfg.turbo = 1;
    const fs::path dir = copy_prepared("frontend");
    const std::vector<uint8_t> mine = sram_pattern();
    set_sram(mine);

    fs::remove(state_path(dir, 1));
    fe_rush_start();
    EXPECT_TRUE(session.rush_prep);
    EXPECT_EQ(fe_arcade_active(), 0) << "no game mode while preparing";
    EXPECT_EQ(bossrush_prepare_boss(), 1);
    EXPECT_EQ(bossrush_prepare_step(50), 0);
    rush_prep_cancel();
    EXPECT_FALSE(session.rush_prep);
    EXPECT_STREQ(shown_notice(), "Boss Rush: preparation stopped (the bosses ready are kept)");
    EXPECT_TRUE(sram_is(mine));
    EXPECT_EQ(bossrush_prepare_step(0), 1) << "nothing runs any more";

    fs::copy_file(state_path(prepared(), 1), state_path(dir, 1));
    fe_rush_start();
    EXPECT_FALSE(session.rush_prep);
    EXPECT_STREQ(shown_notice(), "Boss Rush: good luck!");
    EXPECT_EQ(fe_arcade_active(), 1);
    EXPECT_EQ(fe_rush_mode(), 1);
    EXPECT_EQ(modes_arc.continues, 0);
    EXPECT_EQ(modes_arc.weapon_countdown, -1) << "no start weapon for this game";
    EXPECT_EQ(cpu_turbo, 1) << "the player's speed setting";
    EXPECT_EQ(modes_play_frame, -1) << "no automatic coin and start";
    EXPECT_EQ(bossrush_running(), 1);
    run(10);
    fe_rush_start();  // a second rush over the first
    EXPECT_EQ(bossrush_running(), 1);
    run(10);
    fe_arcade_stop();
    EXPECT_EQ(bossrush_running(), 0);
    EXPECT_TRUE(sram_is(mine));
    cpu_turbo = 0;
    cfg.turbo = 0;
}

// A folder where nothing can be written: the first boss found cannot be
// kept, so the preparation fails and says why, with the backup RAM back.
TEST_F(BossRush, AnUnwritableFolderFailsThePreparation) {
    const fs::path dir = scratch("unwritable");
    std::ofstream(dir / "file") << "not a folder";
    bossrush_set_dir((dir / "file" / "bossrush").string().c_str());
    const std::vector<uint8_t> mine = sram_pattern();
    set_sram(mine);
    ASSERT_EQ(bossrush_prepare_begin(), 1);
    int r;
    while ((r = bossrush_prepare_step(100)) == 0) {
    }
    EXPECT_EQ(r, -1);
    EXPECT_NE(std::string(bossrush_prepare_error()).find("could not write "), std::string::npos)
        << bossrush_prepare_error();
    EXPECT_EQ(bossrush_prepare_failed_boss(), -1) << "no boss went unreached";
    EXPECT_TRUE(sram_is(mine));
    EXPECT_EQ(bossrush_prepare_step(100), 1) << "nothing runs any more";
}

// The window's side of a failed preparation: no hang, the start screen and
// the notice, and the player's backup RAM back.
TEST_F(BossRush, AFailedPreparationReturnsToTheStartScreen) {
    config_defaults(cfg);
    cfg.fast_boot = 0;
    const fs::path dir = scratch("window_unwritable");
    std::ofstream(dir / "file") << "not a folder";
    bossrush_set_dir((dir / "file" / "bossrush").string().c_str());
    const std::vector<uint8_t> mine = sram_pattern();
    set_sram(mine);
    fe_rush_start();
    ASSERT_TRUE(session.rush_prep);
    for (int i = 0; i < 2000 && session.rush_prep; ++i) {
        const uint64_t before = vx.frame_counter;
        const FrameResult ran = frame_step(4);
        EXPECT_EQ(ran.played, 0) << "no game frame while preparing";
        if (session.rush_prep && vx.frame_counter == before) ADD_FAILURE() << "an iteration without progress";
    }
    EXPECT_FALSE(session.rush_prep);
    EXPECT_STREQ(shown_notice(), "Boss Rush could not be prepared");
    EXPECT_TRUE(menu_open()) << "back at the start screen";
    EXPECT_EQ(fe_arcade_active(), 0);
    EXPECT_TRUE(sram_is(mine));
    menu_reset_all();
}

// Finishing the last mission in a Mission-mode game unlocks Boss Rush once,
// with its notice; the same finish in a Boss Rush unlocks nothing.
TEST_F(BossRush, FinishingTheGameUnlocksIt) {
    ensure_prepared();
    config_defaults(cfg);
    cfg.fast_boot = 0;
    const fs::path dir = scratch("unlock");
    for (const bool rush : {true, false}) {
        SCOPED_TRACE(rush ? "in a Boss Rush" : "in Mission mode");
        progress_reset();
        progress_load((dir / "progress.ini").string().c_str());
        bossrush_set_dir(prepared().string().c_str());
        bossrush_first = 5;
        if (rush) {
            fe_rush_start();
            ASSERT_EQ(bossrush_running(), 1);
        } else {
            ASSERT_EQ(bossrush_start(), 1);  // the last boss's state
            bossrush_stop();
            modes_arc = ArcadeRun{};
            modes_mission_game = 1;
        }
        shown_notice_reset();
        bool unlocked_notice = false;
        // The window's controls are idle here; the ship flies right on to
        // the boss as the board reads its inputs.
        vx_before_input_read = [](uint32_t) { vx.inputs.player[0] = RIGHT | A; };
        for (int i = 0; i < 1500 && ram8(P.mission_address) != 6; ++i) {
            frame_play();
            if (i % 300 == 0) cheats_set_lives(0, 9);
            if (i >= 100) ffwd_kill_range(P.bosses[5].code_low, P.bosses[5].code_high);
            unlocked_notice |= std::strcmp(shown_notice(), "Boss Rush unlocked!") == 0;
        }
        for (int i = 0; i < 5; ++i) frame_play();
        vx_before_input_read = nullptr;
        EXPECT_EQ(ram8(P.mission_address), 6) << "the last boss beaten";
        EXPECT_EQ(progress_rush_unlocked(), rush ? 0 : 1);
        EXPECT_EQ(unlocked_notice, !rush);
        fe_arcade_stop();
        modes_mission_game = 0;
    }
    const std::vector<uint8_t> file = slurp(dir / "progress.ini");
    EXPECT_NE(std::string(file.begin(), file.end()).find("boss_rush=1\n"), std::string::npos);
    progress_reset();
}

}  // namespace

// Game sessions on the stand-in game: progress and unlocks, records and the
// clean-play rules, quick save and load with their refusals, the resume
// point's summary, Arcade mode's coin rule and the window-size arithmetic.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "features/cheats.h"
#include "features/debug.h"
#include "features/modes.h"
#include "features/profile.h"
#include "features/progress.h"
#include "features/records.h"
#include "features/session.h"
#include "features/slots.h"
#include "features/sound_test.h"
#include "features/standin_fixture.h"
#include "files/archive.h"
#include "files/png.h"
#include "files/romset.h"
#include "frontend/frame_step.h"
#include "frontend/platform.h"
#include "settings/settings.h"
#include "text/tr.h"
#include "ui/menu.h"
#include "scratch.h"
#include "posted_events.h"

namespace {

// The renderer the resume point's thumbnail is made for.
SDL_Renderer* test_renderer = nullptr;

namespace fs = std::filesystem;
using namespace std::string_literals;

const GameProfile& P = game_profile;
constexpr uint32_t PLAYER_STATE = 0x10FDB6;
constexpr uint8_t RIGHT = 0x08, A = 0x10;
constexpr uint8_t START = 0x01, COIN = 0x04;

std::string slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void spit(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}


void poke(uint32_t address, uint8_t value) { vx.ram[address & 0xFFFF] = value; }

uint32_t fnv(const uint8_t* bytes, size_t n, uint32_t h = 2166136261u) {
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

uint32_t fingerprint() {
    uint32_t h = fnv(vx.ram, sizeof vx.ram);
    h = fnv(reinterpret_cast<const uint8_t*>(vx.frame), sizeof vx.frame, h);
    return fnv(reinterpret_cast<const uint8_t*>(&vx.frame_counter), sizeof vx.frame_counter, h);
}

class Sessions : public standin::Game {
protected:
    void SetUp() override {
        ASSERT_TRUE(loaded) << "the stand-in game in " << TARN_STANDIN_DIR << " does not load: " << load_error;
        ASSERT_TRUE(profile_supported());
        progress_reset();
        records_reset();
        modes_arc = ArcadeRun{};
        modes_mission_game = 0;
        cpu_turbo = 0;
        cheats_dips = 0;
        cheats_devmode = 0;
        posted_reset();
        config_defaults(cfg);
        cfg.fast_boot = 0;
        dir = test_scratch::test_dir();
        pref_dir = dir.string() + "/";
        power_on();
    }

    // Boot, a coin and a start: player 1 flies right and fires in mission 1.
    static void start_game() {
        run(static_cast<int>(P.boot_frames));
        press(COIN);
        press(START);
        vx.inputs.player[0] = RIGHT | A;
        run(30);
        ASSERT_EQ(vx.ram[PLAYER_STATE & 0xFFFF], 1);
    }

    // A mission and player state as the game would show them, one frame on.
    static void fake_frame(int mission, uint8_t p1, uint64_t frames = 1) {
        poke(P.mission_address, static_cast<uint8_t>(mission));
        poke(PLAYER_STATE, p1);
        poke(PLAYER_STATE + 1, 0);
        vx.frame_counter += frames;
    }

    static void set_score(uint32_t bcd) {
        for (int i = 0; i < 4; ++i) poke(P.score_address + i, static_cast<uint8_t>(bcd >> (24 - 8 * i)));
    }

    fs::path dir;
};

// ---------------------------------------------------------------- progress

TEST_F(Sessions, ProgressUnlocksOnlyByPlayingThroughAndKeepsItsFile) {
    const fs::path file = dir / "progress.ini";
    progress_load(file.string().c_str());
    EXPECT_EQ(progress_unlocked(), 1);
    EXPECT_EQ(progress_rush_unlocked(), 0);

    struct Step {
        int mission;
        uint8_t p1;
        int unlocked_now;  // progress_frame's result
        int unlocked;      // progress_unlocked() after it
    };
    const Step steps[] = {
        {0, 0, 0, 1},  // the first frame never unlocks
        {1, 0, 0, 1},  // nobody in play
        {1, 1, 0, 1},  // the byte was already 1
        {3, 1, 0, 1},  // a jump unlocks nothing
        {4, 2, 0, 1},  // player in the continue countdown only: not in play
        {0, 1, 0, 1},
        {1, 1, 2, 2},  // mission 1 finished: mission 2 unlocked
        {2, 1, 3, 3},
    };
    for (const Step& s : steps) {
        fake_frame(s.mission, s.p1);
        EXPECT_EQ(progress_frame(), s.unlocked_now) << "mission byte " << s.mission;
        EXPECT_EQ(progress_unlocked(), s.unlocked);
    }
    EXPECT_EQ(slurp(file),
              "; Tarnhelm (native port): mission mode progress.\n"
              "; unlocked: missions you can start at\n"
              "unlocked=3\n"
              "; boss_rush: 1 once the game was completed in Arcade or Mission mode\n"
              "boss_rush=0\n");
    EXPECT_EQ(progress_take_completed(), 0);
    fake_frame(5, 1);
    progress_frame();
    fake_frame(6, 1);
    EXPECT_EQ(progress_frame(), 0);
    EXPECT_EQ(progress_take_completed(), 1);
    EXPECT_EQ(progress_take_completed(), 0);
    progress_unlock_rush();
    EXPECT_NE(slurp(file).find("boss_rush=1\n"), std::string::npos);

    // Read back by a new run.
    progress_reset();
    progress_load(file.string().c_str());
    EXPECT_EQ(progress_unlocked(), 3);
    EXPECT_EQ(progress_rush_unlocked(), 1);
}

TEST_F(Sessions, ProgressFileLinesOutOfRangeAreIgnored) {
    const struct {
        std::string text;
        int unlocked;
        int rush;
    } cases[] = {
        {"unlocked=9\nboss_rush=0\n", 1, 0},
        {"unlocked=0\n", 1, 0},
        {"unlocked=4\nboss_rush=7\n", 4, 1},
        {"unlocked=4\nunlocked=2\n", 2, 0},
        {"garbage\n\nunlocked=x\nunlocked=5", 5, 0},
        {"", 1, 0},
        // Numbers as the file writes them, or nothing: never read modulo 2^32.
        {"unlocked=4294967298\n", 1, 0},
        {"unlocked=-3\nboss_rush=-1\n", 1, 0},
        {"unlocked=3x\n", 1, 0},
        // Every line end, and a damaged line that hides nothing after it.
        {"unlocked=3\rboss_rush=1\r", 3, 1},
        {"unlocked=2\0x\nunlocked=4\nboss_rush=1\n"s, 4, 1},
        {"\xFF\xFEu\0n\0l\0o\0c\0k\0e\0d\0=\0" "5\0\n\0"s, 5, 0},
    };
    for (const auto& c : cases) {
        progress_reset();
        spit(dir / "p.ini", c.text);
        progress_load((dir / "p.ini").string().c_str());
        EXPECT_EQ(progress_unlocked(), c.unlocked) << testing::PrintToString(c.text);
        EXPECT_EQ(progress_rush_unlocked(), c.rush) << testing::PrintToString(c.text);
    }
    progress_reset();
    progress_load((dir / "missing.ini").string().c_str());
    EXPECT_EQ(progress_unlocked(), 1);
    // Going from 2 to 3 when 5 missions are open already unlocks nothing.
    spit(dir / "p.ini", "unlocked=5\n");
    progress_load((dir / "p.ini").string().c_str());
    fake_frame(2, 1);
    progress_frame();
    fake_frame(3, 1);
    EXPECT_EQ(progress_frame(), 0);
    EXPECT_EQ(progress_unlocked(), 5);
}

// ----------------------------------------------------------------- records

TEST_F(Sessions, RecordsTimeText) {
    const struct {
        uint32_t frames;
        const char* text;
    } cases[] = {{0, "0:00.00"}, {3551, "0:59.99"}, {3552, "1:00.01"}, {60, "0:01.01"}, {4294967295u, "1209462:54.84"}};
    for (const auto& c : cases) {
        char text[32];
        records_time_text(c.frames, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.frames;
    }
}

TEST_F(Sessions, RecordsTimeCleanMissionsAndKeepTheBest) {
    const fs::path file = dir / "records.ini";
    unsetenv("QW_RECORDS_MIN_FRAMES");
    records_load(file.string().c_str());
    MissionResult r{};
    set_score(0x00001000);
    fake_frame(0, 1);
    EXPECT_EQ(records_frame(r), 0);  // timing of mission 1 begins
    set_score(0x00006200);
    fake_frame(1, 1, 4000);
    ASSERT_EQ(records_frame(r), 1);
    EXPECT_EQ(r.mission, 1u);
    EXPECT_EQ(r.frames, 4000u);
    EXPECT_EQ(r.score, 5200u);
    EXPECT_EQ(r.clean, 1u);
    EXPECT_EQ(r.new_time, 1u);
    EXPECT_EQ(r.new_score, 1u);
    EXPECT_EQ(records_mission_frames(1), 4000u);
    EXPECT_EQ(records_mission_score(1), 5200u);

    // A second, slower run with a higher score: only the score is new.
    fake_frame(0, 0);
    records_frame(r);
    set_score(0);
    fake_frame(0, 1);
    records_frame(r);
    set_score(0x00009000);
    fake_frame(1, 1, 5000);
    ASSERT_EQ(records_frame(r), 1);
    EXPECT_EQ(r.new_time, 0u);
    EXPECT_EQ(r.new_score, 1u);
    EXPECT_EQ(records_mission_frames(1), 4000u);
    EXPECT_EQ(records_mission_score(1), 9000u);

    // Mission 2 under the minimum: nothing, and mission 3 is timed from here.
    fake_frame(2, 1, 3599);
    EXPECT_EQ(records_frame(r), 0);
    EXPECT_EQ(records_mission_has(2), 0);
    // A jump from 3 to 5 records nothing either.
    fake_frame(4, 1, 5000);
    EXPECT_EQ(records_frame(r), 0);
    EXPECT_EQ(records_mission_has(4), 0);
    EXPECT_EQ(records_mission_has(5), 0);

    EXPECT_EQ(slurp(file),
              "; Tarnhelm (native port): records.\n"
              "; missionN=best time in frames (59.1856 per second),best score in the mission\n"
              "; arcade=best score,furthest mission\n"
              "mission1=4000,9000\n");
    records_reset();
    records_load(file.string().c_str());
    EXPECT_EQ(records_mission_frames(1), 4000u);
    EXPECT_EQ(records_mission_score(1), 9000u);
}

// Records, progress and sound names that cannot be read or written are kept
// as they are on disk, and the player is told in the window, not only on
// stderr.
TEST_F(Sessions, PlayersFilesThatCannotBeKeptAreTold) {
    unsetenv("QW_RECORDS_MIN_FRAMES");
    fs::create_directories(dir / "a folder.ini");
    enum Kind { RECORDS, PROGRESS, SOUNDS };
    struct Case {
        const char* name;
        Kind kind;
        fs::path file;  // where the file is
        const char* told;
    };
    const Case cases[] = {
        {"records, no folder to write in", RECORDS, dir / "gone" / "records.ini", "Could not save the records"},
        {"progress, no folder to write in", PROGRESS, dir / "gone" / "progress.ini",
         "Could not save the mission progress"},
        {"sound names, no folder to write in", SOUNDS, dir / "gone" / "sounds.ini", "Could not save the sound names"},
        {"records, a folder in its place", RECORDS, dir / "a folder.ini",
         "The records file cannot be read: new records are not kept"},
        {"progress, a folder in its place", PROGRESS, dir / "a folder.ini",
         "The progress file cannot be read: new progress is not kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records_reset();
        progress_reset();
        posted_reset();
        const std::string path = c.file.string();
        if (c.kind == SOUNDS) {
            sounds_init(nullptr, path.c_str());
            sounds_save();
            sounds_init(nullptr, "");
        } else {
            c.kind == RECORDS ? records_load(path.c_str()) : progress_load(path.c_str());
            // Mission 1 played through, timed from its start.
            MissionResult r{};
            set_score(0x00001000);
            fake_frame(0, 1);
            c.kind == RECORDS ? records_frame(r) : progress_frame();
            set_score(0x00006200);
            fake_frame(1, 1, 4000);
            c.kind == RECORDS ? records_frame(r) : progress_frame();
        }
        EXPECT_STREQ(posted_notice(), c.told);
        EXPECT_TRUE(fs::is_directory(dir / "a folder.ini"));
        EXPECT_FALSE(fs::exists(dir / "gone"));
    }
}

TEST_F(Sessions, TurboOrALoadedStateSpoilsOnlyTheMissionItTouched) {
    records_load("");
    MissionResult r{};
    fake_frame(0, 1);
    records_frame(r);
    cpu_turbo = 1;
    fake_frame(0, 1);
    records_frame(r);
    cpu_turbo = 0;
    fake_frame(1, 1, 4000);
    ASSERT_EQ(records_frame(r), 1);
    EXPECT_EQ(r.clean, 0u);
    EXPECT_EQ(r.turbo_used, 1u);
    EXPECT_EQ(records_mission_has(1), 0);

    // Mission 2 starts clean; a cheat spoils it, mission 3 is clean.
    records_invalidate();
    fake_frame(2, 1, 4000);
    ASSERT_EQ(records_frame(r), 1);
    EXPECT_EQ(r.clean, 0u);
    EXPECT_EQ(r.turbo_used, 0u);
    fake_frame(3, 1, 4000);
    ASSERT_EQ(records_frame(r), 1);
    EXPECT_EQ(r.clean, 1u);
    EXPECT_EQ(records_mission_has(3), 1);

    // A debug-switch override or developer mode is not clean either.
    for (int which = 0; which < 2; ++which) {
        if (which) cheats_devmode = 1; else cheats_dips = 1;
        fake_frame(3 + which, 1, 1);
        records_frame(r);
        if (which) cheats_devmode = 0; else cheats_dips = 0;
        fake_frame(4 + which, 1, 4000);
        ASSERT_EQ(records_frame(r), 1);
        EXPECT_EQ(r.clean, 0u) << which;
    }
}

// A saved game loaded in another mission is timed on from the middle of
// that mission: it must not count as clean there, nor in any mission it goes
// on to, until the machine is reset and a new game begins.
TEST_F(Sessions, AGameLoadedInAnotherMissionNeverSetsARecord) {
    records_load((dir / "records.ini").string().c_str());
    start_game();
    cfg.slot = 4;
    poke(P.mission_address, 3);  // the slot holds a game in mission 4
    fe_state_save();
    MissionResult r{};
    fake_frame(0, 1);
    EXPECT_EQ(records_frame(r), 0);  // mission 1 is timed
    fe_state_load();
    ASSERT_STREQ(posted_notice(), "State loaded from slot 4");
    struct Step {
        int mission;  // 0-based, as the game keeps it
        uint64_t frames;
        int result;
        uint32_t completed;
    };
    const Step loaded[] = {{3, 1, 0, 0}, {4, 4000, 1, 4}, {5, 4000, 1, 5}};
    for (const Step& step : loaded) {
        fake_frame(step.mission, 1, step.frames);
        ASSERT_EQ(records_frame(r), step.result) << step.mission;
        if (!step.result) continue;
        EXPECT_EQ(r.mission, step.completed);
        EXPECT_EQ(r.clean, 0u) << "mission " << step.completed << " of a loaded game";
        EXPECT_EQ(records_mission_has(static_cast<int>(step.completed)), 0);
    }
    // A reset ends the loaded game: the next one counts again.
    fe_reset();
    fake_frame(0, 1);
    records_frame(r);
    fake_frame(1, 1, 4000);
    ASSERT_EQ(records_frame(r), 1);
    EXPECT_EQ(r.clean, 1u);
    EXPECT_EQ(records_mission_has(1), 1);
}

TEST_F(Sessions, RecordsFileForgivesBadLinesAndKeepsArcadeAndRush) {
    const fs::path file = dir / "records.ini";
    spit(file, "mission9=100,5\nmission2=0,5\nmission3=700,40\nmission4=1,x\narcade=1200,3\nrush=0,2\nnoise\n");
    records_load(file.string().c_str());
    EXPECT_EQ(records_mission_has(3), 1);
    EXPECT_EQ(records_mission_has(2), 0);
    EXPECT_EQ(records_mission_has(9), 0);
    EXPECT_EQ(records_mission_has(4), 0);
    EXPECT_EQ(records_arcade_score(), 1200u);
    EXPECT_EQ(records_arcade_mission(), 3);
    EXPECT_EQ(records_arcade(1000, 5), 0);  // not better, but further
    EXPECT_EQ(records_arcade_mission(), 5);
    EXPECT_EQ(records_arcade(1300, 1), 1);
    EXPECT_EQ(records_rush(5, 0, 0), 1);     // more bosses, no clear yet
    EXPECT_EQ(records_rush(6, 9000, 1), 1);  // first clear
    EXPECT_EQ(records_rush(7, 9500, 0), 0);  // more bosses alone, after a clear
    EXPECT_EQ(records_rush(6, 8000, 1), 1);  // a faster clear
    EXPECT_NE(slurp(file).find("mission3=700,40\narcade=1300,5\n"
                               "; rush=best clear time in frames (0: none),most bosses defeated\nrush=8000,7\n"),
              std::string::npos)
        << slurp(file);
}

// Every line is read once, whatever ends it, and only numbers the program
// could have written are taken: a negative or overflowing one is not read as
// another number.
TEST_F(Sessions, RecordsFileReadsEveryLineAndOnlyItsOwnNumbers) {
    struct Case {
        const char* name;
        std::string text;
        int has1, has2;
        uint32_t arcade;
        int arcade_mission, rush;
    };
    const Case cases[] = {
        {"plain", "mission1=100,5\nmission2=200,6\narcade=900,4\nrush=0,3\n", 1, 1, 900, 4, 3},
        {"lone cr", "mission1=100,5\rmission2=200,6\rarcade=900,4\r", 1, 1, 900, 4, 0},
        {"a NUL hides nothing after it", "mission1=100,5\0junk\nmission2=200,6\n"s, 0, 1, 0, 0, 0},
        {"negative", "mission1=-100,5\nmission2=200,-6\narcade=900,-3\nrush=5,-1\n", 0, 0, 0, 0, 0},
        {"overflow", "mission1=4294967296,5\narcade=900,4294967298\nrush=0,4294967299\n", 0, 0, 0, 0, 0},
        {"past the missions", "arcade=900,9\nmission9=100,5\nmission0=100,5\n", 0, 0, 0, 0, 0},
        {"white space", "  mission1 = 100 , 5 \n\tarcade=900,4\t\n", 1, 0, 900, 4, 0},
        {"utf16", "\xFF\xFEm\0i\0s\0s\0i\0o\0n\0" "2\0=\0" "7\0,\0" "8\0"s, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records_reset();
        spit(dir / "records.ini", c.text);
        records_load((dir / "records.ini").string().c_str());
        EXPECT_EQ(records_mission_has(1), c.has1);
        EXPECT_EQ(records_mission_has(2), c.has2);
        EXPECT_EQ(records_arcade_score(), c.arcade);
        EXPECT_EQ(records_arcade_mission(), c.arcade_mission);
        EXPECT_EQ(records_rush_defeated(), c.rush);
    }
}

// A player file that is not a regular file (a link to a device, a FIFO, a
// folder) or far larger than its program ever writes is not read, and not
// replaced by this run's values: nothing blocks, nothing reads forever.
TEST_F(Sessions, PlayerFilesThatAreNotRegularFilesAreNeitherReadNorReplaced) {
    ASSERT_EQ(::mkfifo((dir / "fifo").string().c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directories(dir / "folder");
    spit(dir / "huge", "unlocked=3\nmission1=100,5\n" + std::string(1100000, '\n'));
    for (const char* name : {"fifo", "zero", "folder", "huge"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        progress_reset();
        progress_load(path.c_str());
        EXPECT_EQ(progress_unlocked(), 1);
        progress_unlock_rush();
        records_reset();
        records_load(path.c_str());
        EXPECT_EQ(records_mission_has(1), 0);
        EXPECT_EQ(records_arcade(500, 2), 1);
        sounds_init(nullptr, path.c_str());
        sounds_save();
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "zero"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(fs::file_size(dir / "huge"), 1100026u);
}

TEST_F(Sessions, SoundNamesAreCutOnlyBetweenCharacters) {
    // 15 two-byte characters and one more: 32 bytes, one past the limit.
    const std::string name = "a" + std::string() + [] {
        std::string e;
        for (int i = 0; i < 15; ++i) e += "\xC3\xA9";
        return e;
    }() + "\xC3\xA9";
    spit(dir / "sounds.ini", "[names]\n1021=" + name + "\n1022=\"  Boom  \"\n\n[rumble]\r1023=strong\r");
    sounds_init(nullptr, (dir / "sounds.ini").string().c_str());
    EXPECT_EQ(std::string(sounds_name(0x10, 0x21)), name.substr(0, 31));
    EXPECT_EQ(std::strlen(sounds_name(0x10, 0x21)), 31u);
    EXPECT_STREQ(sounds_name(0x10, 0x22), "  Boom  ");
    EXPECT_EQ(sounds_rumble(0x10, 0x23), 3);
    sounds_save();
    sounds_init(nullptr, (dir / "sounds.ini").string().c_str());
    EXPECT_STREQ(sounds_name(0x10, 0x22), "  Boom  ");
    sounds_init(nullptr, "");
}

// ------------------------------------------------------- slots and resume

TEST_F(Sessions, ASlotSavedAndLoadedContinuesIdentically) {
    start_game();
    cfg.slot = 3;
    // An older installation's file is moved to the new name first.
    spit(dir / "estado_3.bin", "old");
    fe_state_save();
    EXPECT_STREQ(posted_notice(), "State saved to slot 3");
    EXPECT_FALSE(fs::exists(dir / "estado_3.bin"));
    ASSERT_TRUE(fs::exists(dir / "state_3.bin"));
    const uint8_t inputs = vx.inputs.player[0];

    std::vector<uint32_t> first, second;
    for (int i = 0; i < 120; ++i) {
        run(1);
        first.push_back(fingerprint());
    }
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "State loaded from slot 3");
    vx.inputs.player[0] = inputs;
    for (int i = 0; i < 120; ++i) {
        run(1);
        second.push_back(fingerprint());
    }
    EXPECT_EQ(first, second);

    // Arcade mode refuses both.
    modes_arc.active = 1;
    fe_state_save();
    EXPECT_STREQ(posted_notice(), "Not in Arcade mode");
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "Not in Arcade mode");
}

TEST_F(Sessions, ASlotThatDoesNotFitIsRefusedAndTheGameRunsOn) {
    start_game();
    cfg.slot = 2;
    fe_state_save();
    const std::string good = slurp(dir / "state_2.bin");
    ASSERT_GT(good.size(), 100u);

    // The snapshot ends 40 bytes before the file (the program's tag and
    // digest follow it); its checksum is its last 4 bytes.
    const size_t end = good.size() - 40;
    auto resealed = [&](std::string bytes) {
        const uint32_t crc = crc32_update(0, reinterpret_cast<const uint8_t*>(bytes.data()), end - 4);
        std::memcpy(bytes.data() + end - 4, &crc, 4);
        return bytes;
    };
    std::string other_program = good;
    other_program[other_program.size() - 1] ^= 1;  // the program's digest
    std::string bad_magic = good;
    bad_magic[0] = 'X';
    std::string bare = good.substr(0, end);
    bare[8] ^= 1;  // the format version of an untagged snapshot
    std::string damaged = good;
    damaged[100] ^= 0x40;  // a byte of work RAM
    std::string bank = good;  // a program bank no bank register can hold
    std::memset(bank.data() + 12 + offsetof(BoardState, bank_base), 0xFF, 4);
    struct Case {
        std::string bytes;
        const char* notice;  // the loader's own reason
    };
    const Case cases[] = {
        {good.substr(0, good.size() - 41), "Slot 2 cannot be loaded: snapshot of another length (another build or a cut file)"},
        {other_program, "Slot 2 cannot be loaded: made with other game files"},
        {bad_magic, "Slot 2 cannot be loaded: not a machine snapshot"},
        {bare, "Slot 2 cannot be loaded: snapshot of another format version"},
        {good + "x", "Slot 2 cannot be loaded: snapshot of another length (another build or a cut file)"},
        {std::string(100, 'Q'), "Slot 2 cannot be loaded: not a machine snapshot"},
        {damaged, "Slot 2 cannot be loaded: snapshot damaged (its checksum does not match)"},
        {resealed(bank), "Slot 2 cannot be loaded: snapshot refused: the program bank is not one the bank register can select"},
    };
    run(60);
    for (const Case& c : cases) {
        spit(dir / "state_2.bin", c.bytes);
        const uint32_t before = fingerprint();
        fe_state_load();
        EXPECT_STREQ(posted_notice(), c.notice) << c.bytes.size();
        EXPECT_EQ(fingerprint(), before);
    }
    // In Spanish the reasons the loader shares with other files are said in Spanish too.
    lang_set(1);
    spit(dir / "state_2.bin", damaged);
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "No se puede cargar la ranura 2: partida da\xC3\xB1" "ada (su suma de control no coincide)");
    lang_set(0);
    // A game file resealed by hand loads exactly as far as its fields let it.
    spit(dir / "state_2.bin", resealed(good));
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "State loaded from slot 2");
    fs::remove(dir / "state_2.bin");
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "Slot 2 is empty");
    spit(dir / "state_2.bin", "");
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "Slot 2 is empty");

    // A slot that cannot be written says so.
    fs::remove(dir / "state_2.bin");
    fs::create_directories(dir / "state_2.bin" / "x");
    fe_state_save();
    EXPECT_STREQ(posted_notice(), "Could not save slot 2");
}

TEST_F(Sessions, ALoadedSlotSpoilsTheMissionsRecord) {
    setenv("QW_RECORDS_MIN_FRAMES", "1", 1);
    records_load((dir / "records.ini").string().c_str());
    unsetenv("QW_RECORDS_MIN_FRAMES");
    start_game();
    cfg.slot = 1;
    fe_state_save();
    MissionResult r{};
    records_frame(r);
    fe_state_load();
    int results = 0;
    for (int i = 0; i < 1500 && results == 0; ++i) {
        run(1);
        results = records_frame(r);
    }
    ASSERT_EQ(results, 1);
    EXPECT_EQ(r.mission, 1u);
    EXPECT_EQ(r.clean, 0u);
    EXPECT_EQ(records_mission_has(1), 0);
}

TEST_F(Sessions, TheResumePointKeepsItsSummaryAndRefusesADamagedSnapshot) {
    start_game();
    session.resume_writes = true;
    ASSERT_TRUE(fe_resume_due_ok(menu_game_runs()));
    resume_save();
    EXPECT_EQ(session.resume_next, vx.frame_counter + 3551);
    EXPECT_EQ(fe_resume_available(), 1);
    ResumeInfo info{};
    ASSERT_EQ(fe_resume_info(info), 1);
    EXPECT_EQ(info.mission, 1);
    EXPECT_EQ(info.score, static_cast<long long>(fe_score_p1()));
    EXPECT_GT(info.saved, 1700000000LL * 1000000000LL);
    EXPECT_TRUE(fs::exists(dir / "resume.png"));

    const uint32_t saved = fingerprint();
    run(30);
    EXPECT_EQ(fe_resume(), 1);
    EXPECT_EQ(fingerprint(), saved);

    std::string bytes = slurp(dir / "resume.bin");
    bytes.resize(bytes.size() / 2);
    spit(dir / "resume.bin", bytes);
    run(5);
    const uint32_t before = fingerprint();
    EXPECT_EQ(fe_resume(), 0);
    EXPECT_STREQ(posted_notice(), "Could not continue the last game");
    EXPECT_EQ(fingerprint(), before);

    spit(dir / "resume.ini", "score=1200\n");
    ASSERT_EQ(fe_resume_info(info), 1);
    EXPECT_EQ(info.mission, 0);
    EXPECT_EQ(info.score, 1200);
    EXPECT_EQ(info.saved, 0);
    // Numbers out of range are not shown as read, a damaged line hides no
    // other, and lone CRs end lines.
    spit(dir / "resume.ini", "mission=-3\nscore=99999999999999999999\0\nsaved=12\rmission=4\r"s);
    ASSERT_EQ(fe_resume_info(info), 1);
    EXPECT_EQ(info.mission, 4);
    EXPECT_EQ(info.score, 0);
    EXPECT_EQ(info.saved, 12);
    fs::remove(dir / "resume.ini");
    EXPECT_EQ(fe_resume_info(info), 0);
    ASSERT_EQ(::mkfifo((dir / "resume.ini").string().c_str(), 0600), 0);
    EXPECT_EQ(fe_resume_info(info), 0);
    fs::remove(dir / "resume.ini");

    // No resume point at the title, in Arcade mode or while writes are off.
    vx_power_on();
    EXPECT_FALSE(fe_resume_due_ok(menu_game_runs()));
    session.resume_writes = false;
}

// The resume point is the player's own game: Arcade mode, a Boss Rush, the
// game a Boss Rush preparation plays and the game behind the start screen
// never write it.
TEST_F(Sessions, OnlyThePlayersOwnGameWritesTheResumePoint) {
    start_game();
    session.resume_writes = true;
    const struct {
        const char* what;
        int arcade, preparing, start_screen;
        bool due;
    } cases[] = {
        {"the free game", 0, 0, 0, true},
        {"Arcade mode", 1, 0, 0, false},
        {"a Boss Rush preparation", 0, 1, 0, false},
        {"behind the start screen", 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        modes_arc.active = c.arcade;
        session.rush_prep = c.preparing != 0;
        if (c.start_screen) menu_start();
        EXPECT_EQ(fe_resume_due_ok(menu_game_runs()), c.due) << c.what;
        menu_reset_all();
    }
    modes_arc = ArcadeRun{};
    session.rush_prep = false;
    session.resume_writes = false;
}

// Slots and resume points name the whole game program they were taken with.
// An older file names it by the digest of its first MiB: it loads into a
// program no longer than that, and is refused, with its reason, by a longer
// one, whose later part that digest cannot tell apart.
TEST_F(Sessions, AnOlderFileNamingTheFirstMibIsRefusedWithItsReason) {
    start_game();
    cfg.slot = 5;
    fe_state_save();
    std::string bytes = slurp(dir / "state_5.bin");
    ASSERT_GT(bytes.size(), 40u);
    const size_t trailer = bytes.size() - 40;
    ASSERT_EQ(bytes.substr(trailer, 8), "QWPROG02");
    EXPECT_EQ(bytes.compare(trailer + 8, 32, reinterpret_cast<const char*>(vx_roms.program_sha256), 32), 0);
    bytes.replace(trailer, 40, "QWPROG01" + std::string(reinterpret_cast<const char*>(vx_roms.program_digest), 32));
    spit(dir / "state_5.bin", bytes);
    spit(dir / "resume.bin", bytes);
    ASSERT_GT(vx_roms.program.size(), size_t{1} << 20);

    run(20);
    const uint32_t before = fingerprint();
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "Slot 5 was saved by an older version of the port and cannot be checked");
    EXPECT_EQ(fe_resume(), 0);
    EXPECT_STREQ(posted_notice(), "The last game was saved by an older version of the port and cannot be continued");
    EXPECT_EQ(fingerprint(), before);

    // A program of one MiB is all the old digest covers: the file loads.
    const size_t full = vx_roms.program.size();
    const std::vector<uint8_t> tail(vx_roms.program.begin() + (1 << 20), vx_roms.program.end());
    vx_roms.program.resize(size_t{1} << 20);  // shrinking keeps the buffer the board reads
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "State loaded from slot 5");
    vx_roms.program.resize(full);
    std::copy(tail.begin(), tail.end(), vx_roms.program.begin() + (1 << 20));

    // And one that names another program is refused as before.
    bytes[trailer + 8] ^= 1;
    spit(dir / "state_5.bin", bytes);
    fe_state_load();
    EXPECT_STREQ(posted_notice(), "Slot 5 cannot be loaded: made with other game files");
}

// A PNG of w x h black RGB pixels, its data deflated as it is made, so that
// neither the picture nor its rows are ever held whole.
std::string black_png(uint32_t w, uint32_t h) {
    auto be32 = [](std::string& out, uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        const std::string body = type + data;
        out += body;
        be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    std::string idat;
    z_stream z{};
    deflateInit(&z, 9);
    const std::vector<uint8_t> row(1 + size_t(w) * 3, 0);  // filter byte and pixels
    std::vector<uint8_t> out(1 << 16);
    for (uint32_t y = 0; y <= h; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < h ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    return png;
}

long peak_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The resume point's picture is the board's screen: a file whose header
// names another size is refused before it is decoded. A 6000 x 6000
// picture (a small file: it is all black) would take a quarter of a
// gigabyte to decode; the peak memory of the process shows whether it was.
TEST_F(Sessions, AResumePictureIsDecodedOnlyWhenItIsTheScreensSize) {
    // SDL's own software renderer on the offscreen driver: no GL library.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("resume", 320, 224, 0);
    ASSERT_NE(window, nullptr);
    test_renderer = SDL_CreateRenderer(window, "software");
    ASSERT_NE(test_renderer, nullptr);
    start_game();
    resume_save();
    fe_resume_thumbnail_drop();
    EXPECT_NE(fe_resume_thumbnail(test_renderer), nullptr) << "the program's own picture is shown";

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"huge", black_png(6000, 6000)},
        {"one pixel wider", black_png(321, 224)},
        {"header only", black_png(320, 224).substr(0, 33)},
        {"not a picture", "mission=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spit(dir / "resume.png", c.bytes);
        fe_resume_thumbnail_drop();
        const long before = peak_kib();
        EXPECT_EQ(fe_resume_thumbnail(test_renderer), nullptr);
        EXPECT_LT(peak_kib() - before, 64 * 1024) << "KiB more at the peak: the picture was decoded";
    }
    fe_resume_thumbnail_drop();
    SDL_DestroyRenderer(test_renderer);
    test_renderer = nullptr;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The snapshot, the picture and the text of the resume point are one unit:
// a picture or text of another save (a save stopped after the snapshot, or
// before it) is taken as absent, while Continue still loads the snapshot. A
// resume point of an earlier version, with no identifier anywhere, reads as
// before.
TEST_F(Sessions, TheResumePointsPictureAndTextBelongToItsSnapshot) {
    SDL_Surface* surface = SDL_CreateSurface(320, 224, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    test_renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(test_renderer, nullptr);
    auto card = [](ResumeInfo& info) {
        fe_resume_thumbnail_drop();
        return std::make_pair(fe_resume_info(info), fe_resume_thumbnail(test_renderer) != nullptr);
    };
    const auto whole = std::make_pair(1, true), neither = std::make_pair(0, false);
    ResumeInfo info{};

    start_game();
    ASSERT_EQ(resume_save(), 0);
    EXPECT_EQ(card(info), whole);
    const std::string first_picture = slurp(dir / "resume.png"), first_text = slurp(dir / "resume.ini");
    const std::string first_snapshot = slurp(dir / "resume.bin");

    // The snapshot of a second save with the picture and text of the first.
    run(20);
    set_score(0x00012345);
    ASSERT_EQ(resume_save(), 0);
    const std::string second_picture = slurp(dir / "resume.png"), second_text = slurp(dir / "resume.ini");
    spit(dir / "resume.png", first_picture);
    spit(dir / "resume.ini", first_text);
    EXPECT_EQ(card(info), neither);
    EXPECT_EQ(info.score, 0) << "no card describes another game";
    const uint32_t second = fingerprint();
    run(5);
    EXPECT_EQ(fe_resume(), 1);
    EXPECT_EQ(fingerprint(), second) << "Continue loads the snapshot all the same";

    // The picture and text of the second save with the first's snapshot.
    spit(dir / "resume.bin", first_snapshot);
    spit(dir / "resume.png", second_picture);
    spit(dir / "resume.ini", second_text);
    EXPECT_EQ(card(info), neither);
    spit(dir / "resume.png", first_picture);
    EXPECT_EQ(card(info), std::make_pair(0, true)) << "the picture alone matches";

    // A save whose picture cannot be written: the snapshot and text agree.
    fs::remove(dir / "resume.png");
    fs::create_directory(dir / "resume.png");
    posted_reset();
    EXPECT_EQ(resume_save(), -1);
    EXPECT_STREQ(posted_notice(), "Could not save the game to continue later");
    EXPECT_EQ(card(info), std::make_pair(1, false));
    EXPECT_EQ(info.score, 12345);
    fs::remove(dir / "resume.png");

    // A resume point of an earlier version: a bare program trailer, a picture
    // and a text without the identifier.
    ASSERT_EQ(fe_snapshot_write((dir / "resume.bin").string().c_str()), 0);
    ASSERT_EQ(png_write_argb((dir / "resume.png").string().c_str(), vx.frame, 320, 224, 320 * 4), 0);
    spit(dir / "resume.ini", "mission=1\nscore=77\nsaved=1700000000000000000\n");
    EXPECT_EQ(card(info), whole);
    EXPECT_EQ(info.score, 77);
    // Its text or picture beside a new snapshot is another save's.
    spit(dir / "resume.bin", first_snapshot);
    EXPECT_EQ(card(info), neither);

    fe_resume_thumbnail_drop();
    SDL_DestroyRenderer(test_renderer);
    test_renderer = nullptr;
    SDL_DestroySurface(surface);
}

// ------------------------------------------------------------- game modes

TEST_F(Sessions, ArcadeCoinsCountContinuesAndBlockWhenNoneAreLeft) {
    cpu_turbo = 2;
    fe_arcade_start(1);
    EXPECT_EQ(cpu_turbo, 0);
    EXPECT_STREQ(posted_notice(), "Arcade mode: good luck!");
    modes_play_frame = -1;
    struct Frame {
        uint8_t coin;
        uint8_t seen;  // coin bit the board gets
        int continues;
        int used;
    };
    const Frame frames[] = {
        {COIN, COIN, 0, 1},  // the one continue
        {COIN, COIN, 0, 1},  // held: the same press
        {0, 0, 0, 1},
        {COIN, 0, 0, 2},  // none left: blocked, said once
        {COIN, 0, 0, 2},
        {0, 0, 0, 2},
    };
    for (const Frame& f : frames) {
        uint8_t control[2] = {f.coin, 0};
        posted_reset();
        frame_coin_and_start(control);
        EXPECT_EQ(control[0] & COIN, f.seen);
        EXPECT_EQ(modes_arc.continues, f.continues);
        EXPECT_EQ(modes_arc.continues_used, f.used);
    }
    fe_arcade_stop();
    EXPECT_EQ(cpu_turbo, 2);
    EXPECT_EQ(modes_arc.active, 0);
    cpu_turbo = 0;
}

TEST_F(Sessions, AnArcadeGameEndsWithItsResultAndRecord) {
    records_load((dir / "records.ini").string().c_str());
    fe_arcade_start(-1);
    modes_play_frame = -1;
    set_score(0x00012300);
    poke(P.mission_address, 2);
    poke(PLAYER_STATE, 1);
    fe_arcade_frame();
    fe_arcade_frame();
    EXPECT_EQ(modes_arc.entered, 1);
    EXPECT_EQ(modes_arc.frames_played, 2u);
    poke(PLAYER_STATE, 0);
    fe_arcade_frame();
    EXPECT_EQ(modes_arc.finished, 1);
    EXPECT_STREQ(posted_notice(), "New record!");
    EXPECT_EQ(posted_kinds(), std::vector<GameEventKind>{EVENT_ARCADE_OVER}) << "the screens are told, once";
    fe_arcade_frame();
    EXPECT_EQ(posted_kinds().size(), 1u);
    uint32_t score = 0;
    uint64_t frames = 0;
    int used = 0;
    EXPECT_EQ(fe_arcade_result(score, frames, used), 1);
    EXPECT_EQ(score, 12300u);
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(records_arcade_score(), 12300u);
    EXPECT_EQ(records_arcade_mission(), 3);
    fe_arcade_stop();
}

// The events the features post wait for the screens in order; a run that
// never takes them keeps the newest ones only, in fixed memory.
TEST(Events, WaitInOrderAndTheOldestGiveWay) {
    events_clear();
    const uint64_t before = events_posted();
    events_post(EVENT_NOTICE, "first");
    events_post(EVENT_ARCADE_OVER);
    GameEvent e;
    ASSERT_TRUE(events_poll(e));
    EXPECT_EQ(e.kind, EVENT_NOTICE);
    EXPECT_STREQ(e.text, "first");
    ASSERT_TRUE(events_poll(e));
    EXPECT_EQ(e.kind, EVENT_ARCADE_OVER);
    EXPECT_FALSE(events_poll(e));
    EXPECT_EQ(events_posted(), before + 2);

    const std::string longest(400, 'x');
    events_post(EVENT_NOTICE, longest.c_str());
    ASSERT_TRUE(events_poll(e));
    EXPECT_EQ(std::strlen(e.text), sizeof e.text - 1) << "a long text is cut, not overrun";

    for (int i = 0; i < 100; ++i) events_post(EVENT_NOTICE, std::to_string(i).c_str());
    int taken = 0;
    std::string first;
    while (events_poll(e)) {
        if (taken++ == 0) first = e.text;
    }
    EXPECT_EQ(taken, 32);
    EXPECT_EQ(first, "68") << "the newest 32 are kept";
}

TEST_F(Sessions, MissionStartResetsAndTheResetKeepsTheBackupRam) {
    vx.backup_ram[100] = 0x5A;
    run(10);
    fe_mission_start(2);
    EXPECT_EQ(vx.backup_ram[100], 0x5A);
    EXPECT_EQ(modes_mission_game, 1);
    EXPECT_EQ(cheats_start_mission_once, 2);
    EXPECT_EQ(cheats_mission_from, session.power_on_frame + P.boot_frames);
    EXPECT_EQ(modes_play_ready, static_cast<int64_t>(P.boot_frames));
    EXPECT_EQ(modes_play_frame, 0);
    EXPECT_STREQ(posted_notice(), "Mission 3");
    fe_reset();
    EXPECT_EQ(modes_play_frame, -1);
    EXPECT_EQ(vx.backup_ram[100], 0x5A);
    EXPECT_STREQ(posted_notice(), "Machine reset");
    EXPECT_EQ(modes_mission_game, 0) << "the Mission-mode game ended with the machine";
    cheats_start_mission_once = -1;
    cheats_mission_from = 0;
    modes_mission_game = 0;
}

// -------------------------------------------------------------- debug panel

TEST_F(Sessions, DebugPanelRecordsTheLoadOfTheRunningGame) {
    const struct {
        int idle, load;
    } loads[] = {{0, 100}, {132, 50}, {264, 0}, {400, 0}, {1, 100}, {3, 99}};
    for (const auto& c : loads) EXPECT_EQ(debug_load_of(c.idle), c.load) << c.idle;

    debug_enable(1);
    start_game();
    for (int i = 0; i < 5; ++i) {
        run(1);
        debug_frame();
    }
    // The stand-in sleeps in its wait for the next frame most of the time.
    EXPECT_GT(vx_dbg.idle_lines, 0);
    EXPECT_LT(debug_latest_load(), 100);
    EXPECT_EQ(debug_latest_load(), debug_load_of(vx_dbg.idle_lines));
    int boxes = 0;
    for (const VxDebugBox& b : vx_dbg.boxes) boxes += b.x1 >= b.x0;
    EXPECT_GT(boxes, 0);
    debug_enable(0);
    EXPECT_EQ(vx_dbg.enabled, 0);
}

TEST(DebugPanel, KeysScaleAndRamPages) {
    auto key = [](SDL_Scancode k, SDL_Keymod mod = 0) {
        SDL_Event e{};
        e.type = SDL_EVENT_KEY_DOWN;
        e.key.scancode = k;
        e.key.mod = mod;
        return debug_key(e);
    };
    debug_enable(0);
    EXPECT_EQ(key(SDL_SCANCODE_F6), 0);
    debug_enable(1);
    EXPECT_EQ(key(SDL_SCANCODE_F6), 2);
    EXPECT_EQ(key(SDL_SCANCODE_1), 0);
    EXPECT_EQ(key(SDL_SCANCODE_1, SDL_KMOD_LCTRL), 1);
    EXPECT_EQ(vx_dbg.hide, 1);
    EXPECT_EQ(key(SDL_SCANCODE_2, SDL_KMOD_RCTRL), 1);
    EXPECT_EQ(vx_dbg.hide, 3);
    EXPECT_EQ(key(SDL_SCANCODE_PAGEUP), 0);  // the RAM view is off
    EXPECT_EQ(key(SDL_SCANCODE_5, SDL_KMOD_LCTRL), 1);
    EXPECT_EQ(key(SDL_SCANCODE_PAGEUP), 1);
    EXPECT_EQ(debug_ram_offset(), 0xFF00);
    EXPECT_EQ(key(SDL_SCANCODE_PAGEDOWN), 1);
    EXPECT_EQ(key(SDL_SCANCODE_PAGEDOWN), 1);
    EXPECT_EQ(debug_ram_offset(), 0x0100);
    EXPECT_EQ(key(SDL_SCANCODE_HOME), 1);
    EXPECT_EQ(debug_ram_offset(), 0);
    key(SDL_SCANCODE_5, SDL_KMOD_LCTRL);
    debug_enable(0);
    EXPECT_EQ(vx_dbg.hide, 0);

    const struct {
        int w, h, s;
    } scales[] = {{1920, 1080, 2}, {1280, 720, 1}, {320, 224, 1}, {3840, 2160, 4}};
    for (const auto& c : scales) EXPECT_EQ(debug_scale(c.w, c.h), c.s) << c.w << "x" << c.h;
}

// -------------------------------------------------------------- sound test

TEST(SoundTable, CountsAndGenericNames) {
    int modes[3] = {}, generic = 0;
    for (const TarnSound& s : TARN_SOUNDS) {
        modes[s.mode == 0x00 ? 0 : s.mode == 0x10 ? 1 : 2]++;
        char word[8] = {};
        unsigned command = 0;
        char rest = 0;
        if (std::sscanf(s.name, "%7[a-zA-Z] %2X%c", word, &command, &rest) == 2 && command == s.command &&
            std::strlen(s.name) == std::strlen(word) + 3)
            ++generic;
    }
    EXPECT_EQ(modes[0], 18);
    EXPECT_EQ(modes[1], 185);
    EXPECT_EQ(modes[2], 61);
    EXPECT_EQ(generic, 210);
    EXPECT_STREQ(sounds_builtin_name("Effect 4A"), "Effect 4A");
}

// Every name the sound test can show has its Spanish text: the descriptive
// names through the translation table, the generic ones rebuilt with the
// translated word and the command kept as it is.
TEST(SoundTable, EveryNameIsShownInSpanish) {
    lang_set(1);
    tr_missing_clear();
    for (const TarnSound& s : TARN_SOUNDS) {
        const std::string shown = sounds_name(s.mode, s.command);
        EXPECT_FALSE(shown.empty());
        char generic[16];
        const char* word = s.mode == 0x00 ? "Track" : s.mode == 0x10 ? "Effect" : "Voice";
        std::snprintf(generic, sizeof generic, "%s %02X", word, s.command);
        if (std::strcmp(s.name, generic) == 0) {
            std::snprintf(generic, sizeof generic, "%s %02X", tr(word), s.command);
            EXPECT_EQ(shown, generic);
        }
    }
    std::string missing;
    for (const std::string& t : tr_missing()) missing += "\n  " + t;
    EXPECT_TRUE(tr_missing().empty()) << "sound names without Spanish:" << missing;
    EXPECT_STREQ(sounds_name(0x10, 0x2A), "Efecto 2A");
    EXPECT_STREQ(sounds_name(0x10, 0x21), "Explosión");
    tr_missing_clear();
    lang_set(0);
}

TEST_F(Sessions, TheSoundTestPlaysAndLeavesTheMachineAsItWas) {
    vx_audio_enabled = 1;
    start_game();
    sounds_init(nullptr, "");
    size_t before_size = 0;
    uint8_t* before = vx_state_save(&before_size);
    ASSERT_NE(before, nullptr);
    sounds_show();
    ASSERT_EQ(sounds_open(), 1);
    sounds_energy(3);
    sounds_navigate(SND_ACCEPT);
    EXPECT_GT(sounds_energy(120), 200.0);
    sounds_navigate(SND_CLEAR);
    sounds_close();
    size_t after_size = 0;
    uint8_t* after = vx_state_save(&after_size);
    ASSERT_EQ(after_size, before_size);
    EXPECT_EQ(std::memcmp(before, after, before_size), 0);
    std::free(before);
    std::free(after);
    vx_audio_enabled = 0;
}

TEST_F(Sessions, SoundNamesAndRumbleAreKeptAcrossRestarts) {
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("sounds", 320, 224, 0);
    ASSERT_NE(window, nullptr);
    const fs::path file = dir / "sounds.ini";
    spit(file, "[vibracion]\n1020=fuerte\n[rumble]\n0020=strong\n1021=nonsense\n[nombres]\n1022=Boom\n1122=\n");
    sounds_init(window, file.string().c_str());
    EXPECT_EQ(sounds_rumble(0x10, 0x20), 3);
    EXPECT_EQ(sounds_rumble(0x10, 0x21), 255);
    EXPECT_STREQ(sounds_name(0x10, 0x22), "Boom");
    EXPECT_STREQ(sounds_name(0x11, 0x99), "Voice 99");

    sounds_show();
    // The Recent tab before the game sent anything is empty.
    sounds_navigate(SND_PREVIOUS_TAB);
    EXPECT_EQ(sounds_tab(), 3);
    SoundPair pair{};
    EXPECT_EQ(sounds_selected(pair), 0);
    // Rumble on music does nothing; on an effect it steps.
    sounds_navigate(SND_NEXT_TAB);
    ASSERT_EQ(sounds_selected(pair), 1);
    ASSERT_EQ(pair.mode, 0x00);
    sounds_navigate(SND_RUMBLE);
    EXPECT_EQ(sounds_rumble(pair.mode, pair.command), 3);  // as the file said, unchanged
    sounds_navigate(SND_NEXT_TAB);
    sounds_navigate(SND_DOWN);
    ASSERT_EQ(sounds_selected(pair), 1);
    EXPECT_EQ(pair.command, 0x21);
    sounds_navigate(SND_RUMBLE);
    EXPECT_EQ(sounds_rumble(0x10, 0x21), 0);
    sounds_navigate(SND_RUMBLE);
    EXPECT_EQ(sounds_rumble(0x10, 0x21), 1);

    // Renaming: the key that opened the editor types nothing; the text as
    // shown stores no name; other text does; an empty name removes it.
    struct Edit {
        int backspaces;
        const char* typed;
        const char* shown;
    } edits[] = {{0, "", "Explosion"}, {9, "Kaboom", "Kaboom"}, {9, "Explosion", "Explosion"}, {9, "Kaboom", "Kaboom"}, {12, "", "Explosion"}};
    sounds_navigate(SND_RENAME);
    sounds_text("r");
    EXPECT_EQ(sounds_editing(), 1);
    sounds_edit_key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(sounds_editing(), 0);
    for (const Edit& e : edits) {
        sounds_navigate(SND_RENAME);
        SDL_Delay(60);
        for (int i = 0; i < e.backspaces; ++i) sounds_edit_key(SDL_SCANCODE_BACKSPACE);
        sounds_text(e.typed);
        sounds_edit_key(SDL_SCANCODE_RETURN);
        EXPECT_STREQ(sounds_name(0x10, 0x21), e.shown) << e.typed;
    }
    sounds_navigate(SND_RENAME);
    SDL_Delay(60);
    for (int i = 0; i < 9; ++i) sounds_edit_key(SDL_SCANCODE_BACKSPACE);
    sounds_text("Big bang\x01!");
    sounds_edit_key(SDL_SCANCODE_KP_ENTER);
    sounds_close();

    sounds_init(window, file.string().c_str());
    EXPECT_STREQ(sounds_name(0x10, 0x21), "Big bang!");
    EXPECT_EQ(sounds_rumble(0x10, 0x21), 1);
    EXPECT_EQ(sounds_rumble(0x10, 0x20), 3);
    const std::string text = slurp(file);
    EXPECT_NE(text.find("[names]\n1021=Big bang!\n1022=Boom\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[rumble]\n0020=strong\n1020=strong\n1021=light\n"), std::string::npos) << text;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(SoundTest, RecentListKeepsTheNewestSixteen) {
    EXPECT_EQ(sounds_recent_count(), 0);
    const uint8_t bytes[] = {0x03, 0x03, 0x06, 0x10, 0x37, 0x10, 0x8C, 0x10, 0x05, 0x00, 0x20, 0x10, 0x37};
    for (uint8_t b : bytes) sounds_observe(b);
    EXPECT_EQ(sounds_recent_count(), 3);
    for (int c = 0x40; c < 0x60; ++c) {
        sounds_observe(0x11);
        sounds_observe(static_cast<uint8_t>(c));
    }
    EXPECT_EQ(sounds_recent_count(), 16);
}

TEST(WindowScale, LargestWholeScaleThatFits) {
    const struct {
        int w, h, aspect, scale;
    } cases[] = {
        {1920, 1040, 0, 4}, {1920, 1040, 1, 4}, {1000, 1040, 0, 3}, {1000, 1040, 1, 3},
        {300, 200, 0, 1},   {7680, 4320, 1, 16}, {1280, 1080, 1, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform_scale_fitting(c.w, c.h, c.aspect), c.scale) << c.w << "x" << c.h << " aspect " << c.aspect;
}

}  // namespace

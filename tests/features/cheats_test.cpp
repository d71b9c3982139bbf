// The cheats on the stand-in game: forced reads, player values with their
// clamping, weapons from the program's tables, the kept form, spawns through
// the game's routine in the safe program range, the logged writes, the
// developer-menu sequence and the start mission; and nothing at all on the
// demo cartridge, whose program the profile does not fit.
#include <cstdio>
#include <cstring>
#include <string>

#include "board/bus.h"
#include "features/cheats.h"
#include "features/standin_fixture.h"
#include "scratch.h"

using namespace standin;

namespace {

uint8_t rom8(uint32_t a) { return vx_roms.program[a]; }
uint16_t rom16(uint32_t a) { return static_cast<uint16_t>(rom8(a) << 8 | rom8(a + 1)); }
uint32_t state(uint32_t offset) { return P.player_state + offset; }

class Cheats : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        cheats_dips = 0;
        cheats_devmode = 0;
        cheats_start_mission = 0;
        cheats_start_mission_once = cheats_start_section_once = -1;
        cheats_mission_from = 0;
        cheats_reset_requests();
        before_frame = [] { cheats_input(vx.inputs.player, vx.inputs.control); };
        after_frame = [] { cheats_frame(); };
    }
    void TearDown() override {
        before_frame = after_frame = nullptr;
        cheats_dips = 0;
        cheats_devmode = 0;
        cheats_reset_requests();
        if (cheats_spawn_log) std::fclose(cheats_spawn_log);
        cheats_spawn_log = nullptr;
    }
};

TEST_F(Cheats, PlayerValuesAreClampedAndOnlyChangedInAMission) {
    at_title();
    EXPECT_EQ(cheats_in_game(0), 0);
    EXPECT_EQ(cheats_set_lives(0, 5), 0);
    EXPECT_EQ(cheats_set_bombs(0, 5), 0);
    EXPECT_EQ(cheats_give_weapon(0, 1), 0);
    EXPECT_EQ(cheats_set_soldier(0, 1), 0);
    EXPECT_EQ(cheats_set_form(0, 2), 0);
    EXPECT_EQ(cheats_spawn_vehicle(0), 0);
    EXPECT_EQ(ram8(P.lives_address[0]), 0) << "the title's RAM is left alone";

    start_game();
    struct Case {
        int (*set)(int, int);
        int value;
        uint32_t address;
        uint8_t stored;
    };
    const Case cases[] = {
        {cheats_set_lives, 12, P.lives_address[0], 9}, {cheats_set_lives, -3, P.lives_address[0], 0},
        {cheats_set_lives, 7, P.lives_address[0], 7},  {cheats_set_bombs, -5, state(P.bombs_offset), 0},
        {cheats_set_bombs, 250, state(P.bombs_offset), 99}, {cheats_set_bombs, 42, state(P.bombs_offset), 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(0, c.value), 1);
        EXPECT_EQ(ram8(c.address), c.stored) << c.value;
    }
    EXPECT_EQ(cheats_set_lives(2, 5), 0) << "no third player";
    // The game plays on with what was written.
    cheats_set_lives(0, 9);
    run(10);
    EXPECT_EQ(ram8(P.lives_address[0]), 9);
}

TEST_F(Cheats, WeaponsComeWithTheirTableValues) {
    EXPECT_EQ(cheats_weapons(), 16);
    EXPECT_STREQ(cheats_weapon_name(0), "Weapon 1");
    EXPECT_STREQ(cheats_weapon_name(15), "Weapon 16");
    EXPECT_EQ(cheats_weapon_name(16), nullptr);
    EXPECT_EQ(cheats_weapon_name(-1), nullptr);
    start_game();
    EXPECT_EQ(cheats_give_weapon(0, 16), 0);
    EXPECT_EQ(cheats_give_weapon(0, -1), 0);
    for (int w : {1, 6, 15}) {
        ASSERT_EQ(cheats_give_weapon(0, w), 1);
        EXPECT_EQ(ram8(state(P.weapon_offset)), w);
        EXPECT_EQ(ram8(state(P.weapon_type_offset)), rom8(P.weapon_type_table + w));
        EXPECT_EQ(ram8(state(P.weapon_clear_offset)), 0);
        EXPECT_EQ(ram16(state(P.ammo_offset)), rom16(P.ammo_table + 2 * w));
        EXPECT_EQ(cheats_normal_form(0), rom8(P.normal_form_table + w));
        EXPECT_EQ(ram8(P.player_objects[0] + 0x94), cheats_normal_form(0)) << "the normal form in the normal state";
    }
    EXPECT_EQ(cheats_give_pending(), 0);
}

TEST_F(Cheats, SoldierWritesItsNumberAndInternalCode) {
    start_game();
    const uint8_t codes[4] = {0, 2, 1, 3};
    for (int s = 0; s < 6; ++s) {
        ASSERT_EQ(cheats_set_soldier(0, s), 1);
        EXPECT_EQ(cheats_soldier(0), s & 3);
        EXPECT_EQ(ram8(P.soldier_address[0] - 1), codes[s & 3]);
        EXPECT_EQ(ram8(P.player_objects[0] + P.soldier_object_offset), codes[s & 3]);
    }
    EXPECT_STREQ(cheats_soldier_name(6), "Soldier 3");
}

TEST_F(Cheats, FormTwoIsKeptUntilThePlayerLeavesIt) {
    start_game();
    const uint32_t timer = state(P.form_timer_offset);
    const uint32_t form = P.player_objects[0] + P.form_offset;
    ASSERT_EQ(cheats_set_form(0, 2), 1);
    EXPECT_EQ(cheats_keep_fat(0), 1);
    EXPECT_EQ(ram16(timer), P.form_time);
    EXPECT_TRUE(vx_forced_read[4].enabled);
    run(1);
    ASSERT_EQ(cheats_form(0), 2) << "the game took the wanted form";
    run(200);
    EXPECT_EQ(ram16(timer), P.form_time) << "rewritten after every frame";
    EXPECT_EQ(cheats_form(0), 2);
    // The form is lost (as in a death): the keeping stops, slot 4 goes.
    set8(form, 0);
    set8(form + 1, 0);
    run(1);
    EXPECT_EQ(cheats_keep_fat(0), 0);
    EXPECT_FALSE(vx_forced_read[4].enabled);
    // Form 1 asks for the weapon's normal form and clears the timer.
    ASSERT_EQ(cheats_set_form(0, 0), 1);
    EXPECT_EQ(ram8(form + 1), cheats_normal_form(0));
    EXPECT_EQ(ram16(timer), 0);
}

TEST_F(Cheats, SwitchesAndDeveloperModeAreForcedReads) {
    start_game();
    cheats_dips = 0x8004;
    cheats_devmode = 1;
    cheats_apply();
    EXPECT_EQ(bus_r16(P.dips_address) & 0x8004, 0x8004);
    EXPECT_EQ(bus_r16(P.devmode_addresses[0]) >> 8, 1);
    EXPECT_EQ(bus_r16(P.devmode_addresses[1]) >> 8, 1);
    EXPECT_EQ(ram16(P.dips_address), 0) << "RAM itself is not written";
    // The game plays with them: an unused bomb stays.
    vx.inputs.player[0] = B;
    run(1);
    vx.inputs.player[0] = 0;
    run(2);
    EXPECT_EQ(ram8(state(P.bombs_offset)), 3);
    cheats_dips = 0;
    cheats_devmode = 0;
    cheats_apply();
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(vx_forced_read[i].enabled) << i;
}

TEST_F(Cheats, VehicleSpawnsThroughTheGameInTheSafeRange) {
    start_game();
    run(5);
    const size_t before = objects().size();
    ASSERT_EQ(cheats_spawn_vehicle(12), 0);
    ASSERT_EQ(cheats_spawn_vehicle(3), 1);
    // A frame that ends outside the main loop's wait: the request waits.
    const uint32_t pc = vx_cpu.pc;
    ASSERT_GE(pc, P.safe_pc_from);
    ASSERT_LT(pc, P.safe_pc_to);
    vx_cpu.pc = 0x1000;
    cheats_frame();
    vx_cpu.pc = pc;
    EXPECT_EQ(cheats_spawn_pending(), 1);
    EXPECT_EQ(objects().size(), before);
    const uint32_t a7 = vx_cpu.a[7];
    uint8_t stack[1024];
    for (uint32_t i = 0; i < 1024; ++i) stack[i] = ram8(a7 - 1024 + i);
    cheats_frame();
    EXPECT_EQ(cheats_spawn_pending(), 0);
    ASSERT_EQ(objects().size(), before + 1);
    const uint32_t added = objects().back();
    // The stand-in's routine places it at x / 2 + 64, y.
    EXPECT_EQ(ram16(added + 0x10), P.spawn_x / 2 + 64) << "spawned where the record says";
    EXPECT_EQ(ram16(added + 0x12), P.spawn_y);
    EXPECT_EQ(vx_cpu.a[7], a7);
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(ram8(a7 - 1024 + i), stack[i]) << "scratch area restored at " << i;
    run(30);
    EXPECT_EQ(ram8(P.in_game_address), P.in_game_value) << "the game runs on";
}

TEST_F(Cheats, LoggedWritesNameFrameAddressAndByte) {
    start_game();
    const std::string path = (test_scratch::test_dir() / "spawn_log.txt").string();
    cheats_spawn_log = std::fopen(path.c_str(), "w");
    ASSERT_NE(cheats_spawn_log, nullptr);
    vx.frame_counter = 101;
    ASSERT_EQ(cheats_set_lives(0, 9), 1);
    ASSERT_EQ(cheats_spawn_vehicle(0), 1);
    cheats_frame();
    std::fclose(cheats_spawn_log);
    cheats_spawn_log = nullptr;
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char text[4096] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    const std::string log(text, n);
    EXPECT_EQ(log.rfind("100,101288,09;", 0), 0u) << log;
    EXPECT_GT(log.size(), 14u) << "the spawn's writes follow";
    EXPECT_EQ(log.find(",10F"), std::string::npos) << "no stack scratch in the log: " << log;
}

TEST_F(Cheats, DeveloperMenuSequenceOpensTheMenu) {
    uint8_t player[2] = {}, control[2] = {};
    EXPECT_EQ(cheats_dev_menu(), 0) << "needs developer mode";
    cheats_input(player, control);
    EXPECT_EQ(control[0] | player[0], 0);

    cheats_devmode = 1;
    ASSERT_EQ(cheats_dev_menu(), 1);
    for (int f = 0; f < 70; ++f) {
        player[0] = control[0] = 0;
        cheats_input(player, control);
        EXPECT_EQ(control[0] == SELECT, f < 30 || f >= 40) << f;
        EXPECT_EQ(player[0] == D, (f >= 6 && f <= 9) || (f >= 46 && f <= 49)) << f;
    }
    EXPECT_EQ(cheats_dev_frame(), -1);

    // On the game, with the developer mode forced; the controls are
    // sampled afresh each frame as the frame step does.
    start_game();
    cheats_apply();
    before_frame = [] {
        release();
        cheats_input(vx.inputs.player, vx.inputs.control);
    };
    run(100);
    ASSERT_EQ(cheats_dev_menu(), 1);
    run(72);
    std::string row;
    for (int c = 12; c < 26; ++c) row += static_cast<char>(vx.vram[0x7000 + c * 32 + 9] & 0x7F);
    EXPECT_EQ(row, "DEVELOPER MENU");
}

TEST_F(Cheats, OneTimeStartMissionAndSection) {
    cheats_start_mission_once = 2;
    cheats_start_section_once = 15;
    cheats_mission_from = P.boot_frames;
    run(static_cast<int>(P.boot_frames) - 1);
    EXPECT_FALSE(vx_forced_read[5].enabled);
    run(1);
    EXPECT_TRUE(vx_forced_read[5].enabled) << "from the given frame on";
    EXPECT_EQ(ram8(P.next_mission_address), 2);
    EXPECT_EQ(ram8(P.section_address), 15);
    set16(P.mission_select_address, 0x0400);  // the developers' selector is overridden
    EXPECT_EQ(bus_r16(P.mission_select_address) >> 8, 0);
    press(COIN);
    press(START);
    EXPECT_EQ(ram8(P.mission_address), 2);
    EXPECT_EQ(cheats_start_mission_once, -1);
    EXPECT_EQ(cheats_start_section_once, -1);
    EXPECT_EQ(cheats_mission_from, 0u);
    EXPECT_FALSE(vx_forced_read[5].enabled);
    vx.inputs.player[0] = RIGHT;
    run(60);
    EXPECT_GE(ram8(P.section_address), 15) << "started at the section";
}

// The cheats page's start mission: it waits for the moment the game has
// taken a player in and not yet chosen its mission (a player state byte 1,
// both next-mission bytes 0), writes the mission there, and stays for the
// next game. The stand-in picks its mission in the same frame as it takes
// the player in, so that moment is set up by hand here.
TEST_F(Cheats, PersistentStartMissionWaitsForAJoinedPlayer) {
    at_title();
    struct Case {
        int mission;        // the cheats page's choice
        uint8_t state;      // player 1's state byte
        uint8_t next[2];    // the next-mission bytes before the frame
        uint8_t want_next;  // the first next-mission byte after it
    };
    const Case cases[] = {
        {3, 1, {0, 0}, 3},       // a player in, nothing chosen: the mission goes in
        {3, 0, {0, 0}, 0},       // nobody in the game yet
        {3, 1, {0, 0xFF}, 0},    // the game has chosen already
        {0, 1, {0, 0}, 0},       // no choice on the cheats page
        {5, 1, {0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        cheats_start_mission = c.mission;
        set8(0x10FDB6, c.state);
        set8(P.next_mission_address, c.next[0]);
        set8(P.next_mission_address + 1, c.next[1]);
        set8(P.mission_copy_address, 0);
        cheats_frame();
        EXPECT_EQ(ram8(P.next_mission_address), c.want_next);
        EXPECT_EQ(ram8(P.mission_copy_address), c.want_next) << "the mission byte with it";
        EXPECT_EQ(cheats_start_mission, c.mission) << "kept for the next game";
        EXPECT_EQ(cheats_start_mission_once, -1);
    }
    set8(0x10FDB6, 0);
}

// On a program the profile does not fit, nothing changes: no forced read,
// no write, every cheat fails.
TEST_F(Cheats, DemoCartridgeIsLeftAlone) {
    RomSet standin = std::move(vx_roms);
    char error[1200] = {};
    vx_roms = RomSet{};
    ASSERT_EQ(vx_roms_load(vx_roms, TARN_DEMO_DIR, error, sizeof error), 0) << error;
    ASSERT_EQ(profile_supported(), 0);
    power_on();
    run(400);
    set8(P.in_game_address, static_cast<uint8_t>(P.in_game_value));  // even where the byte happens to match
    cheats_dips = 0xFFFF;
    cheats_devmode = 1;
    cheats_start_mission_once = 2;
    cheats_mission_from = 1;
    cheats_apply();
    std::vector<uint8_t> ram(vx.ram, vx.ram + sizeof vx.ram);
    EXPECT_EQ(cheats_in_game(0), 0);
    EXPECT_EQ(cheats_set_lives(0, 5), 0);
    EXPECT_EQ(cheats_set_bombs(0, 5), 0);
    EXPECT_EQ(cheats_give_weapon(0, 1), 0);
    EXPECT_EQ(cheats_set_soldier(0, 1), 0);
    EXPECT_EQ(cheats_set_form(0, 2), 0);
    EXPECT_EQ(cheats_spawn_vehicle(0), 0);
    EXPECT_EQ(cheats_spawn_type(0x2EC), 0);
    EXPECT_EQ(cheats_dev_menu(), 0);
    cheats_frame();
    EXPECT_TRUE(std::memcmp(ram.data(), vx.ram, sizeof vx.ram) == 0);
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(vx_forced_read[i].enabled) << i;
    cheats_start_mission_once = -1;
    cheats_mission_from = 0;
    vx_roms_free(vx_roms);
    vx_roms = std::move(standin);
    EXPECT_EQ(profile_supported(), 1);
}

}  // namespace
